#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

// The offline-earnings panel: asks the server what the character earned while away, shows it
// and lets the main page absorb again.
class offControl : public engine::Cloneable<offControl> {
 public:
  engine::Ref<engine::Text> text;
  engine::GameObject* gm = nullptr;

  void offUp();

  void configure(engine::LayoutFields& fields) override;

 protected:
  void onEnable() override;
};
