#include "world/PresenceSchedule.h"

void PresenceSchedule::changed() {
  if (waiting_) {
    return;
  }
  const Clock::time_point now = Clock::now();
  if (now - sentAt_ >= interval_) {
    sentAt_ = now;
    send_();
    return;
  }
  waiting_ = true;
  timer_.expires_at(sentAt_ + interval_);
  timer_.async_wait([this](boost::system::error_code error) {
    if (error) {
      return;
    }
    std::lock_guard lock(lock_);
    waiting_ = false;
    sentAt_ = Clock::now();
    send_();
  });
}
