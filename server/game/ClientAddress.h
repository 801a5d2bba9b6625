#pragma once

#include <string>
#include <vector>

// The address a request counts against in the per-address limits. Behind a load balancer every
// connection comes from the balancer, so a peer named as a trusted proxy is believed about the
// client it forwards: the address it appended last to X-Forwarded-For. Whatever a client wrote
// into that header itself comes before the proxy's entry and is never read; from any other peer
// the header counts for nothing.
struct ClientAddress {
  // forwardedFor: the X-Forwarded-For header values in the order they arrived.
  static std::string of(const std::string& peer, const std::vector<std::string>& forwardedFor,
                        const std::vector<std::string>& trustedProxies);
  // The address in its usual text form, or empty when text is not an IPv4 or IPv6 address.
  static std::string normalised(const std::string& text);
};
