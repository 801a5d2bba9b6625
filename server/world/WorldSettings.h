#pragma once

#include <cstddef>
#include <string>

// Everything the world server needs to start. Tests shrink the send queue to meet a slow
// receiver sooner.
struct WorldSettings {
  std::string address = "127.0.0.1";
  unsigned short port = 8010;  // 0 = an ephemeral port
  int threads = 1;
  // The longest frame body a client may send.
  std::size_t maxBody = 64 * 1024;
  // Bytes waiting to be sent to one connection; past it the connection is closed.
  std::size_t sendQueueLimit = 1024 * 1024;
};
