#include "platform/Random.h"

#include <algorithm>

namespace engine {

Random::Random() : generator_(std::random_device{}()) {}

Random::Random(std::uint32_t seed) : generator_(seed) {}

void Random::seed(std::uint32_t seed) {
  generator_.seed(seed);
}

int Random::range(int min, int maxExclusive) {
  if (maxExclusive <= min) {
    return min;
  }
  return std::uniform_int_distribution<int>(min, maxExclusive - 1)(generator_);
}

float Random::range(float min, float maxInclusive) {
  if (!(maxInclusive > min)) {
    return min;
  }
  // A raw draw over the whole 32-bit range divided by its maximum reaches both 0 and 1, which
  // the standard real distributions (half-open) never do.
  const double unit = static_cast<double>(generator_()) / static_cast<double>(std::mt19937::max());
  const double value = min + unit * (static_cast<double>(maxInclusive) - min);
  return std::clamp(static_cast<float>(value), min, maxInclusive);
}

}  // namespace engine
