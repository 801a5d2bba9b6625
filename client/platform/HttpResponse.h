#pragma once

#include <string>

namespace engine {

// What one HTTP request came back with: a reply with its status, or a transport failure.
struct HttpResponse {
  enum class Failure {
    None,       // a reply arrived, whatever its status
    BadUrl,     // not an http:// or https:// URL with a host
    Connect,    // refused, unreachable or timed out while connecting
    Tls,        // handshake failed or the certificate is not trusted for the host
    Transfer,   // the connection broke or timed out during the exchange
    Cancelled,  // the service shut down first
  };

  Failure failure = Failure::None;
  // 0 after a transport failure.
  int status = 0;
  std::string body;
  // For the log and the player's error notice: why no reply arrived; empty when one did.
  std::string error;

  bool transportFailed() const { return failure != Failure::None; }
};

}  // namespace engine
