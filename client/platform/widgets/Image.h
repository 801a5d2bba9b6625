#pragma once

#include <string>

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/widgets/Fraction.h"

namespace engine {

class Image : public Cloneable<Image> {
 public:
  void configure(LayoutFields& fields) override;
  bool hitTarget() const override { return blocksTaps; }

  Color color;
  Fraction fillAmount{1};
  // The picture's name among the shipped sprites; empty draws a plain rectangle.
  std::string sprite;
  // Nine-slice: corners of this many reference pixels stay as drawn while the edges and the
  // middle stretch, so one rounded button or panel serves every size. 0 stretches it all.
  int slice = 0;
  // Set on the backdrops of dialogs, panels and masks: a tap on the image goes no further, so
  // only the controls drawn over it take taps.
  bool blocksTaps = false;
};

}  // namespace engine
