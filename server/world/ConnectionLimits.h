#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/TokenBucket.h"
#include "world/WorldSettings.h"

class Message;

// What one connection may send on to the room: movements of a bounded length at a bounded
// rate, a few enterings a second, and as few of its other frames. The excess is dropped; the drops
// are logged at most once per interval, with their count, so that a flood does not flood the log
// too.
class ConnectionLimits {
 public:
  ConnectionLimits(const WorldSettings& settings, std::uint64_t connection)
      : settings_(settings), connection_(connection) {}

  // Whether the message may go on; now is in seconds on a steady clock.
  bool admit(const Message& message, double now);
  // Whether anything was dropped since the last call: the connection sends faster than it may.
  bool dropping() { return std::exchange(dropping_, false); }

 private:
  static constexpr double kLogInterval = 10;

  void dropped(const char* why, double now);

  const WorldSettings& settings_;
  const std::uint64_t connection_;
  TokenBucket movements_;
  TokenBucket enterings_;
  TokenBucket others_;
  bool dropping_ = false;
  std::size_t unlogged_ = 0;
  double loggedAt_ = -kLogInterval;
};
