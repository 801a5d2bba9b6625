#pragma once

#include "platform/Component.h"
#include "platform/Vector2.h"

namespace engine {

// A 2D body as the game uses it: it is turned and given a velocity, without a physics step.
class Rigidbody2D : public Cloneable<Rigidbody2D> {
 public:
  void configure(LayoutFields& fields) override;

  // Degrees, counter-clockwise.
  float rotation = 0;
  Vector2 velocity;
};

}  // namespace engine
