#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

// A sum worked out in 64 bits, held to the 32-bit integers that records and the server keep:
// spirit energy stops at 2,147,483,647 instead of wrapping.
inline int clampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}
