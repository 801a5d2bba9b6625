#pragma once

#include <memory>

#include "platform/Component.h"

namespace engine {

// Gives a component the copy that instantiate needs from its copy constructor.
template <class Derived, class Base = Component>
class Cloneable : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Component> clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

}  // namespace engine
