#pragma once

#include "platform/Component.h"

namespace engine {
class GameObject;
}

// Keeps its object over a followed object, at its own depth.
class CameraFollow : public engine::Cloneable<CameraFollow> {
 public:
  engine::GameObject* playerPosition = nullptr;

  void configure(engine::LayoutFields& fields) override;

 protected:
  void update() override;
};
