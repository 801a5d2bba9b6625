/*
 * Fits the reference screen into a window and maps window points back to it.
 */
#include "platform/sdl/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace engine {

Letterbox::Letterbox(int windowWidth, int windowHeight) {
  windowWidth = std::max(windowWidth, 1);
  windowHeight = std::max(windowHeight, 1);
  // The smaller ratio lets both sides fit: 1440×1280 gives min(2, 1) = 1, so the area is 720×1280
  // at x = 360.
  scale_ = std::min(static_cast<float>(windowWidth) / kWidth,
                    static_cast<float>(windowHeight) / kHeight);
  area_.w = std::max(1, static_cast<int>(std::lround(kWidth * scale_)));
  area_.h = std::max(1, static_cast<int>(std::lround(kHeight * scale_)));
  area_.x = (windowWidth - area_.w) / 2;
  area_.y = (windowHeight - area_.h) / 2;
}

Vector2 Letterbox::toReference(Vector2 windowPoint) const {
  // Dividing by the rounded area, not scale_, maps its edges onto the reference screen's edges.
  return {(windowPoint.x - static_cast<float>(area_.x)) * kWidth / static_cast<float>(area_.w),
          (windowPoint.y - static_cast<float>(area_.y)) * kHeight / static_cast<float>(area_.h)};
}

bool Letterbox::onScreen(Vector2 referencePoint) {
  return referencePoint.x >= 0 && referencePoint.x < kWidth && referencePoint.y >= 0 &&
         referencePoint.y < kHeight;
}

}  // namespace engine
