#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

// The static caption over the floor number ("已深入层数"): shown while the number text holds a
// bare number, hidden when it holds a sentence of its own (the bottom-floor notice).
class floorCaption : public engine::Cloneable<floorCaption> {
 public:
  engine::Ref<engine::Text> number;
  engine::GameObject* caption = nullptr;

  void configure(engine::LayoutFields& fields) override;

 protected:
  void update() override;
};
