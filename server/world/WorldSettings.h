#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "common/TokenBucket.h"

// Everything the world server needs to start. Tests shrink the send queue to meet a slow
// receiver sooner, and open the limits where a test needs more than a player sends.
struct WorldSettings {
  // Finds whose a bearer token is and calls answer, from any thread, with the nickname of the
  // token's character, "" when it is refused.
  using Identify =
      std::function<void(const std::string& token, std::function<void(std::string)> answer)>;

  std::string address = "127.0.0.1";
  unsigned short port = 8010;  // 0 = an ephemeral port
  int threads = 1;
  // The longest frame body a client may send. A player's frames are short: the longest is a
  // movement (a nickname and four numbers), well under half of this.
  std::size_t maxBody = 512;
  // Bytes waiting to be sent to one connection; past it the connection is closed.
  std::size_t sendQueueLimit = 1024 * 1024;
  // The kernel's send buffer of each connection. Left to itself it grows to megabytes on a
  // fast link, and every connection that stops reading makes the server copy that much.
  std::size_t socketSendBuffer = 16 * 1024;
  // The longest movement text relayed: a nickname of 12 characters and four numbers.
  std::size_t maxMovement = 160;
  // What one connection may send; the excess is dropped. A player taps a few times a second
  // and announces itself once per presence list; it enters a world when it changes pages, twice
  // on leaving the realm.
  TokenBucket::Rate movements{20, 10};
  TokenBucket::Rate enterings{2, 8};
  // Leaves and frames of the types the room does not act on: each costs a log line or a
  // departure notice to everyone, and a player sends a leave at most once per entering.
  TokenBucket::Rate others{2, 8};
  // A connection that sent past its limits is read again only after this pause, so that a flood
  // costs the server little to read and drop.
  std::chrono::milliseconds floodPause{100};
  // Presence lists go out at most this often: the newest list stands for a burst of enterings.
  std::chrono::milliseconds presenceInterval{100};
  // And no more often than this many bytes of lists a second allow, counted over every
  // connection: in a world of a thousand players one round of lists is some 40 MB.
  std::size_t presenceBytesPerSecond = 64 * 1024 * 1024;
  // The game server that tells whose a token is.
  std::string gameServer = "http://127.0.0.1:8080";
  // A connection that has not presented an accepted token by then is closed.
  std::chrono::milliseconds authTimeout{5000};
  // The Redis server of a cluster of world nodes, "redis://HOST:PORT"; empty for a single
  // process that is the whole world.
  std::string redis;
  // How long a node waits at start for Redis to answer before it gives up.
  std::chrono::milliseconds redisPatience{5000};
  // Empty: the game server is asked. Only in-process benchmarks with thousands of simulated
  // players replace it, who cannot register as many accounts in time.
  Identify identify;
  // The port of the small HTTP listener for GET /metrics, on the same address; none: no
  // listener (0 = an ephemeral port). The page needs the bearer secret metricsToken.
  std::optional<unsigned short> metricsPort;
  std::string metricsToken;
  // This node's name among the cluster's nodes, in its metrics and its start-up line; generated
  // when empty.
  std::string node;
};
