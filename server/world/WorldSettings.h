#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

// Everything the world server needs to start. Tests shrink the send queue to meet a slow
// receiver sooner.
struct WorldSettings {
  // Finds whose a bearer token is and calls answer, from any thread, with the nickname of the
  // token's character, "" when it is refused.
  using Identify =
      std::function<void(const std::string& token, std::function<void(std::string)> answer)>;

  std::string address = "127.0.0.1";
  unsigned short port = 8010;  // 0 = an ephemeral port
  int threads = 1;
  // The longest frame body a client may send.
  std::size_t maxBody = 64 * 1024;
  // Bytes waiting to be sent to one connection; past it the connection is closed.
  std::size_t sendQueueLimit = 1024 * 1024;
  // The game server that tells whose a token is.
  std::string gameServer = "http://127.0.0.1:8080";
  // A connection that has not presented an accepted token by then is closed.
  std::chrono::milliseconds authTimeout{5000};
  // Empty: the game server is asked. Only in-process benchmarks with thousands of simulated
  // players replace it, who cannot register as many accounts in time.
  Identify identify;
};
