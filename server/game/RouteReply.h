#pragma once

#include <string>

// The HTTP status and body of a reply, JSON unless it says otherwise.
struct RouteReply {
  int status = 200;
  std::string body;
  const char* contentType = "application/json; charset=utf-8";
};
