#pragma once

#include <string>

// The HTTP status and JSON body of a reply.
struct RouteReply {
  int status = 200;
  std::string body;
};
