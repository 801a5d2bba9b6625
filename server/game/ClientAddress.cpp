/*
 * Chooses between the connection's peer and the last comma-separated entry of the last header
 * value, falling back to the peer when that entry is no IP address.
 */
#include "game/ClientAddress.h"

#include <algorithm>

#include "common/Asio.h"

std::string ClientAddress::normalised(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t");
  const auto end = text.find_last_not_of(" \t");
  if (begin == std::string::npos) {
    return {};
  }
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(text.substr(begin, end - begin + 1), ec);
  return ec ? std::string() : address.to_string();
}

std::string ClientAddress::of(const std::string& peer, const std::vector<std::string>& forwardedFor,
                              const std::vector<std::string>& trustedProxies) {
  // The peer is matched as plain text, so a proxy must be listed exactly as the caller spells it.
  if (forwardedFor.empty() ||
      std::find(trustedProxies.begin(), trustedProxies.end(), peer) == trustedProxies.end()) {
    return peer;
  }
  const std::string& last = forwardedFor.back();
  const auto comma = last.rfind(',');
  // From "a, b" this passes " b"; normalised trims the blank.
  const std::string client = normalised(comma == std::string::npos ? last : last.substr(comma + 1));
  return client.empty() ? peer : client;
}
