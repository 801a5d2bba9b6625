#pragma once

#include <string>

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/widgets/Fraction.h"

namespace engine {

class Image : public Cloneable<Image> {
 public:
  void configure(LayoutFields& fields) override;

  Color color;
  Fraction fillAmount{1};
  // The picture's name among the shipped sprites; empty draws a plain rectangle.
  std::string sprite;
};

}  // namespace engine
