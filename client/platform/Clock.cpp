#include "platform/Clock.h"

namespace engine {

void Clock::setFixedDeltaTime(float seconds) {
  if (seconds > 0) {
    fixedDeltaTime_ = seconds;
  }
}

void Clock::advance(float deltaTime) {
  deltaTime_ = deltaTime;
  // Only the main thread writes; other threads only read.
  time_.store(time_.load(std::memory_order_relaxed) + deltaTime, std::memory_order_relaxed);
}

}  // namespace engine
