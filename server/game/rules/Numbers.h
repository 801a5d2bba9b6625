#pragma once

#include <cstdint>

// A stored 64-bit number as the 32-bit number a client reads: it stops at the ends.
int clampToInt(std::int64_t value);
