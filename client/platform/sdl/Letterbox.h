#pragma once

#include "platform/Vector2.h"

namespace engine {

// The reference screen scaled to fit a window with its aspect kept, centred between bars.
class Letterbox {
 public:
  static constexpr int kWidth = 720;
  static constexpr int kHeight = 1280;

  // Where the reference screen lands in the window, in window pixels.
  struct Area {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    friend bool operator==(const Area&, const Area&) = default;
  };

  Letterbox(int windowWidth, int windowHeight);

  const Area& area() const { return area_; }
  float scale() const { return scale_; }
  // A window point as a reference point; points on the bars fall outside 0..720 × 0..1280.
  Vector2 toReference(Vector2 windowPoint) const;
  static bool onScreen(Vector2 referencePoint);

 private:
  Area area_;
  float scale_ = 1;
};

}  // namespace engine
