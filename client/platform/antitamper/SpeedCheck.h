#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "platform/Component.h"

namespace engine {

// Watches for a sped-up game: over each window of real time it compares how far the game clock
// moved with how far the monotonic wall clock did, and reports when the game ran faster than
// the margin allows.
class SpeedCheck : public Cloneable<SpeedCheck> {
 public:
  using GameSource = std::function<double()>;
  using WallSource = std::function<std::chrono::steady_clock::time_point()>;

  void configure(LayoutFields& fields) override;

  // Game seconds per real second above which the game counts as sped up; at least 1.
  float margin = 1.5f;
  // Real seconds per measurement; positive.
  float window = 5;
  // Called at the end of each window in which the game ran too fast.
  std::function<void()> onDetected;

  // True once any window ran too fast.
  bool detected() const { return detected_; }

  // Replaces the clocks read; an empty source restores the engine's game clock or
  // std::chrono::steady_clock. The running window starts again.
  void setSources(GameSource game, WallSource wall);
  // Reads both clocks and closes the window once it has lasted long enough; every frame runs it.
  void sample();

 protected:
  void onEnable() override;
  void update() override;

 private:
  struct Mark {
    double game;
    std::chrono::steady_clock::time_point wall;
  };
  Mark now() const;

  GameSource game_;
  WallSource wall_;
  std::optional<Mark> windowStart_;
  bool detected_ = false;
};

}  // namespace engine
