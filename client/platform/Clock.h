#pragma once

#include <atomic>

namespace engine {

// The game clock: seconds since start, constant within one frame, readable from any thread.
class Clock {
 public:
  float time() const { return time_.load(std::memory_order_relaxed); }
  float deltaTime() const { return deltaTime_; }
  float fixedDeltaTime() const { return fixedDeltaTime_; }
  // Ignores a length that is not positive: the fixed-step loop would never end.
  void setFixedDeltaTime(float seconds);
  bool isPlaying() const { return playing_; }
  void setPlaying(bool playing) { playing_ = playing; }

  // Starts a new frame of the given length.
  void advance(float deltaTime);

 private:
  std::atomic<float> time_{0};
  float deltaTime_ = 0;
  float fixedDeltaTime_ = 0.02f;
  bool playing_ = false;
};

}  // namespace engine
