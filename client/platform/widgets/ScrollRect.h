#pragma once

#include "platform/Component.h"
#include "platform/widgets/Fraction.h"

namespace engine {

class ScrollRect : public Cloneable<ScrollRect> {
 public:
  void configure(LayoutFields& fields) override;

  // 1 shows the top of the content, 0 the bottom.
  Fraction verticalNormalizedPosition{1};
};

}  // namespace engine
