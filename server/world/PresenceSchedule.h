#pragma once

#include <chrono>
#include <functional>
#include <mutex>

#include "world/Asio.h"

// When presence lists go out: a change after a quiet interval at once, later changes together
// at the end of the interval, so that a burst of enterings costs each connection one list per
// interval. The list sent is made when it is sent, so it is always the newest.
class PresenceSchedule {
 public:
  // send is called with lock held, which guards the schedule too.
  PresenceSchedule(boost::asio::any_io_executor executor, std::chrono::milliseconds interval,
                   std::mutex& lock, std::function<void()> send)
      : timer_(std::move(executor)),
        interval_(interval),
        lock_(lock),
        send_(std::move(send)),
        sentAt_(Clock::now() - interval) {}

  // With the lock held: the list has changed.
  void changed();

 private:
  using Clock = std::chrono::steady_clock;

  boost::asio::steady_timer timer_;
  const std::chrono::milliseconds interval_;
  std::mutex& lock_;
  const std::function<void()> send_;
  bool waiting_ = false;
  Clock::time_point sentAt_;
};
