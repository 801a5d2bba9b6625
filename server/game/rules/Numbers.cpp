/*
 * Narrows by saturating instead of wrapping: 3000000000 becomes 2147483647.
 */
#include "game/rules/Numbers.h"

#include <algorithm>
#include <climits>

int clampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}
