#pragma once

#include <string>

// One HTTP request as the routes see it.
struct RouteRequest {
  std::string method;
  std::string path;  // without the query
  std::string authorization;
  std::string body;
  std::string address = {};  // the client's IP address
};
