#pragma once

#include <string>

namespace engine {

// What one HTTP request came back with: a reply with its status, or a transport failure.
struct HttpResponse {
  enum class Failure {
    None,       // a reply arrived, whatever its status
    BadUrl,     // not an http:// or https:// URL with a host
    Connect,    // refused or unreachable
    Timeout,    // no connection or no reply within the settings' time
    Tls,        // handshake failed or the certificate is not trusted for the host
    Transfer,   // the connection broke during the exchange
    Cancelled,  // the service shut down first
  };

  Failure failure = Failure::None;
  // 0 after a transport failure.
  int status = 0;
  std::string body;
  // For the log: why no reply arrived; empty when one did.
  std::string error;

  bool transportFailed() const { return failure != Failure::None; }
};

}  // namespace engine
