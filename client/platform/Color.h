#pragma once

#include <cstdint>

namespace engine {

// An 8-bit-per-channel colour; tints in layouts and code are given as 0..255.
struct Color {
  std::uint8_t r = 255;
  std::uint8_t g = 255;
  std::uint8_t b = 255;
  std::uint8_t a = 255;

  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace engine
