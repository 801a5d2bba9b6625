#pragma once

#include <cstdint>
#include <random>

namespace engine {

// Uniform draws for the game; seedable so that tests and scripted runs repeat.
class Random {
 public:
  Random();
  explicit Random(std::uint32_t seed);
  void seed(std::uint32_t seed);

  // An integer from min to max − 1; min itself when max ≤ min.
  int range(int min, int maxExclusive);
  // A real from min to max, both included; min itself when max ≤ min.
  float range(float min, float maxInclusive);

 private:
  std::mt19937 generator_;
};

}  // namespace engine
