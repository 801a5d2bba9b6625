#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>

#include "common/Asio.h"

// When presence lists go out: a change after a quiet gap at once, later changes together at the
// end of the gap, so that a burst of enterings costs each connection one list per gap. The gap
// is the interval, or longer where the last lists were so many bytes that the budget of bytes
// a second needs it (a crowded world has long lists and many to send them to). The list sent
// is made when it is sent, so it is always the newest.
class PresenceSchedule {
 public:
  // send queues the newest list for every connection and returns the bytes queued; it is
  // called with lock held, which guards the schedule too.
  PresenceSchedule(boost::asio::any_io_executor executor, std::chrono::milliseconds interval,
                   std::size_t bytesPerSecond, std::mutex& lock, std::function<std::size_t()> send)
      : timer_(std::move(executor)),
        interval_(interval),
        bytesPerSecond_(static_cast<double>(bytesPerSecond)),
        lock_(lock),
        send_(std::move(send)),
        sentAt_(Clock::now() - interval),
        gap_(interval) {}

  // With the lock held: the list has changed.
  void changed();

 private:
  using Clock = std::chrono::steady_clock;

  void send(Clock::time_point now);

  boost::asio::steady_timer timer_;
  const Clock::duration interval_;
  const double bytesPerSecond_;
  std::mutex& lock_;
  const std::function<std::size_t()> send_;
  bool waiting_ = false;
  Clock::time_point sentAt_;
  Clock::duration gap_;
};
