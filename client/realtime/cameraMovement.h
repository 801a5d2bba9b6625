#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Vector3.h"

namespace engine {
class Camera;
}

// Pans its camera sideways while the pointer is held, against the drag.
class cameraMovement : public engine::Cloneable<cameraMovement> {
 public:
  engine::Ref<engine::Camera> cam;
  float speed = 1;
  // The world point under the pointer when it was pressed.
  engine::Vector3 previousPosition;

  void configure(engine::LayoutFields& fields) override;

 protected:
  void start() override;
  void update() override;
};
