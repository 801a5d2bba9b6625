#pragma once

#include "platform/Component.h"

namespace engine {
class GameObject;
}

// Sizes a grid's cells to a fifth of its container's width, 60 high, at its first start.
class gridAutoSize : public engine::Cloneable<gridAutoSize> {
 public:
  static constexpr int columns = 5;
  static constexpr float cellHeight = 60;

  // The object carrying the grid layout.
  engine::GameObject* container = nullptr;

  void configure(engine::LayoutFields& fields) override;

 protected:
  void start() override;
};
