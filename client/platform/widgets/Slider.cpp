#include "platform/widgets/Slider.h"

#include <algorithm>

#include "platform/LayoutFields.h"

namespace engine {

void Slider::setValue(float value) {
  // max then min, so a NaN ends at minValue and a range given upside down cannot misbehave.
  const float clamped = std::max(minValue, std::min(value, maxValue));
  if (clamped == value_) {
    return;
  }
  value_ = clamped;
  onValueChanged.invoke(value_);
}

float Slider::normalizedValue() const {
  const float range = maxValue - minValue;
  return range > 0 ? std::clamp((value_ - minValue) / range, 0.0f, 1.0f) : 0;
}

void Slider::configure(LayoutFields& fields) {
  minValue = fields.number("minValue", minValue);
  maxValue = fields.number("maxValue", maxValue);
  if (maxValue < minValue) {
    fields.fail("maxValue is below minValue");
  }
  setValue(fields.number("value", value_));
}

}  // namespace engine
