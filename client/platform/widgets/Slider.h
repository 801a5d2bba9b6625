#pragma once

#include "platform/Component.h"
#include "platform/widgets/Listeners.h"

namespace engine {

// A bar showing a value between minValue and maxValue.
class Slider : public Cloneable<Slider> {
 public:
  float value() const { return value_; }
  // Clamps into minValue..maxValue (NaN becomes minValue); fires onValueChanged on a change.
  void setValue(float value);
  // The value's place between minValue and maxValue, 0..1.
  float normalizedValue() const;

  void configure(LayoutFields& fields) override;

  Listeners<float> onValueChanged;
  float minValue = 0;
  float maxValue = 1;

 private:
  float value_ = 0;
};

}  // namespace engine
