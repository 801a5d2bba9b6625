#pragma once

#include <optional>
#include <string>

// Where Redis listens: "redis://HOST:PORT", the port optional (6379) and a trailing "/" allowed.
struct RedisAddress {
  std::string host;
  int port = 6379;

  static std::optional<RedisAddress> parse(const std::string& url);
};
