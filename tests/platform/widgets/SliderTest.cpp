/*
 * Sets values on sliders and fractions and reads them back clamped. A slider clamps into its own
 * minimum and maximum and notifies only if the clamped value differs from the old one. A fraction
 * clamps to 0..1 on plain assignment, as seen through an image's fill and a scroll position.
 */
#include "platform/widgets/Slider.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "platform/widgets/Fraction.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/ScrollRect.h"

namespace {

using engine::Fraction;
using engine::Slider;

TEST(Slider, SetValueClampsIntoTheRange) {
  // NAN compares false with both bounds, so it needs a rule of its own: it lands on the minimum.
  // Equal bounds leave a single possible value.
  const struct {
    float min;
    float max;
    float input;
    float expected;
  } cases[] = {
      {0, 1, 0.25f, 0.25f}, {0, 1, 1.5f, 1}, {0, 1, -2, 0},       {10, 20, 5, 10},
      {10, 20, 25, 20},     {0, 1, NAN, 0},  {0, 1, INFINITY, 1}, {3, 3, 7, 3},
  };
  for (const auto& c : cases) {
    Slider slider;
    slider.minValue = c.min;
    slider.maxValue = c.max;
    slider.setValue(c.input);
    EXPECT_FLOAT_EQ(slider.value(), c.expected) << c.min << ".." << c.max << " <- " << c.input;
  }
}

TEST(Slider, NotifiesOnlyWhenTheClampedValueChanges) {
  Slider slider;
  std::vector<float> seen;
  slider.onValueChanged.add([&](float v) { seen.push_back(v); });
  // 2 clamps to 1 and is reported; 3 clamps to 1 again and is not.
  slider.setValue(2);
  slider.setValue(3);
  slider.setValue(0.5f);
  slider.setValue(0.5f);
  EXPECT_EQ(seen, (std::vector<float>{1, 0.5f}));
}

TEST(Slider, NormalizedValueIsThePlaceInTheRange) {
  Slider slider;
  slider.minValue = 10;
  slider.maxValue = 20;
  slider.setValue(12.5f);
  EXPECT_FLOAT_EQ(slider.normalizedValue(), 0.25f);
  // The place was (12.5 - 10) / 10 = 0.25. With equal bounds that division would be by zero, and
  // the place is 0 instead.
  slider.maxValue = 10;
  EXPECT_FLOAT_EQ(slider.normalizedValue(), 0);
}

TEST(Fraction, AssignmentClampsToUnitInterval) {
  const struct {
    float input;
    float expected;
  } cases[] = {{0.3f, 0.3f}, {1.5f, 1}, {-0.5f, 0}, {NAN, 0}, {-INFINITY, 0}, {INFINITY, 1}};
  for (const auto& c : cases) {
    engine::Image image;
    image.fillAmount = c.input;
    EXPECT_FLOAT_EQ(image.fillAmount, c.expected) << c.input;
    engine::ScrollRect scroll;
    scroll.verticalNormalizedPosition = c.input;
    EXPECT_FLOAT_EQ(scroll.verticalNormalizedPosition, c.expected) << c.input;
  }
}

TEST(Fraction, ImageStartsFullAndScrollAtTheTop) {
  EXPECT_FLOAT_EQ(engine::Image().fillAmount, 1);
  EXPECT_FLOAT_EQ(engine::ScrollRect().verticalNormalizedPosition, 1);
  EXPECT_FLOAT_EQ(Fraction(), 0);
}

}  // namespace
