/*
 * Static helpers that draw from the current engine's random source and hold no state of their own.
 */
#include "adventure/battleDraw.h"

#include <algorithm>
#include <limits>

#include "platform/Engine.h"
#include "platform/Random.h"

int battleDraw::between(int a, int b) {
  const int low = std::min(a, b);
  const int high = std::max(a, b);
  engine::Random& random = engine::Engine::current().random();
  // At the largest int, high + 1 would overflow, so the bound goes in unchanged.
  if (high == std::numeric_limits<int>::max()) {
    return random.range(low, high);
  }
  return random.range(low, high + 1);
}

int battleDraw::below(int m) {
  return engine::Engine::current().random().range(0, m);
}

float battleDraw::real(float a, float b) {
  return engine::Engine::current().random().range(a, b);
}
