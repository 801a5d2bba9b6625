#pragma once

#include "platform/Component.h"

// Targets of the animation events of the layouts.
class animatorEvent : public engine::Cloneable<animatorEvent> {
 public:
  // Hides the object that carries the component.
  void setFalse();
};
