/*
 * Sends at once when the last lists are at least a gap old; otherwise arms one timer, whose
 * handler takes the lock itself.
 */
#include "world/PresenceSchedule.h"

#include <algorithm>

void PresenceSchedule::changed() {
  if (waiting_) {
    return;
  }
  const Clock::time_point now = Clock::now();
  if (now - sentAt_ >= gap_) {
    send(now);
    return;
  }
  waiting_ = true;
  timer_.expires_at(sentAt_ + gap_);
  timer_.async_wait([this](boost::system::error_code error) {
    if (error) {
      return;
    }
    std::lock_guard lock(lock_);
    waiting_ = false;
    send(Clock::now());
  });
}

void PresenceSchedule::send(Clock::time_point now) {
  const double bytes = static_cast<double>(send_());
  sentAt_ = now;
  // With a 200 ms interval and 1,000,000 bytes a second, 500,000 bytes make the gap 500 ms.
  gap_ = std::max(interval_, std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(bytes / bytesPerSecond_)));
}
