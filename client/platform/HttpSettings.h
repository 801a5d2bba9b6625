#pragma once

#include <chrono>
#include <string>

namespace engine {

// How the HTTP service connects. The game sets none of these; the defaults keep a dead server
// from holding a worker for long.
struct HttpSettings {
  std::chrono::milliseconds connectTimeout{5000};
  std::chrono::milliseconds readTimeout{15000};
  std::chrono::milliseconds writeTimeout{15000};
  // Worker threads; requests beyond this many wait their turn.
  int workers = 4;
  // PEM bundle that https servers are verified against; empty uses the system store.
  std::string caCertificatesFile;
};

}  // namespace engine
