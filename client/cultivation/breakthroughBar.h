#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"

namespace engine {
class GameObject;
class Image;
}  // namespace engine

// The main page's second bar: the stored spirit energy against the cost of the next
// breakthrough, and a mark on the breakthrough control while the energy covers that cost.
// Shows only; it reads the logged-in record and the level table as the page does.
class breakthroughBar : public engine::Cloneable<breakthroughBar> {
 public:
  // Filled by the share of the cost that is stored.
  engine::Ref<engine::Image> fill;
  // Shown while a breakthrough would succeed now.
  engine::GameObject* ready = nullptr;

  void configure(engine::LayoutFields& fields) override;

 protected:
  // Also on showing, so that the page's first frame draws the bar as it is.
  void onEnable() override { refresh(); }
  void update() override { refresh(); }

 private:
  void refresh();
};
