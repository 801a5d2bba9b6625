/*
 * Splits a Redis URL into host and port with one regular expression; text of another form, or a
 * port outside 1 to 65535, gives nullopt.
 */
#include "world/cluster/RedisAddress.h"

#include <regex>

std::optional<RedisAddress> RedisAddress::parse(const std::string& url) {
  static const std::regex form(R"(redis://([A-Za-z0-9.\-]+|\[[0-9A-Fa-f:.]+\])(:([0-9]{1,5}))?/?)");
  std::smatch parts;
  if (!std::regex_match(url, parts, form)) {
    return std::nullopt;
  }
  RedisAddress address;
  address.host = parts[1].str();
  // The brackets around an IPv6 host are dropped: "[::1]" becomes "::1".
  if (address.host.front() == '[') {
    address.host = address.host.substr(1, address.host.size() - 2);
  }
  if (parts[3].matched) {
    address.port = std::stoi(parts[3].str());
    if (address.port < 1 || address.port > 65535) {
      return std::nullopt;
    }
  }
  return address;
}
