#pragma once

#include <algorithm>
#include <cmath>

namespace engine {

// A float held within 0..1: every assignment clamps, and NaN reads as 0.
class Fraction {
 public:
  Fraction(float value = 0) : value_(clamp(value)) {}
  operator float() const { return value_; }

 private:
  static float clamp(float value) { return std::isnan(value) ? 0 : std::clamp(value, 0.0f, 1.0f); }

  float value_;
};

}  // namespace engine
