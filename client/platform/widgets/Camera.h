#pragma once

#include "platform/Component.h"
#include "platform/Vector2.h"
#include "platform/Vector3.h"

namespace engine {

// An orthographic camera centred on its object's position. Screen points are pixels from the
// top-left of the 720×1280 reference screen with y down; world points have y up.
class Camera : public Cloneable<Camera> {
 public:
  static constexpr float screenWidth = 720;
  static constexpr float screenHeight = 1280;

  // The world point under a screen point, at the camera's depth.
  Vector3 screenToWorldPoint(Vector2 screen) const;
  Vector2 worldToScreenPoint(Vector3 world) const;

  void configure(LayoutFields& fields) override;

  // Half the view's height in world units.
  float orthographicSize = 5;

 private:
  Vector3 centre() const;
  float unitsPerPixel() const;
};

}  // namespace engine
