#pragma once

#include "platform/Component.h"
#include "platform/widgets/Listeners.h"

namespace engine {

class Button : public Cloneable<Button> {
 public:
  // Runs the click listeners, but only while interactable and active in the hierarchy.
  void click();

  void configure(LayoutFields& fields) override;
  bool interactive() const override { return true; }

  Listeners<> onClick;
  bool interactable = true;

 protected:
  void onPointerClick() override { click(); }
};

}  // namespace engine
