#pragma once

#include <string>

#include "platform/Component.h"

namespace engine {

class Animator : public Cloneable<Animator> {
 public:
  void configure(LayoutFields& fields) override;

  // Whether the animation plays.
  bool enabled = true;
  std::string state;
};

}  // namespace engine
