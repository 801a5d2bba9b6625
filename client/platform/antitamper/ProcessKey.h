#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace engine {

// The secret that masks the tamper-resistant values: drawn once per process from the system's
// secure random source, so a memory scan cannot look for a known masked pattern.
class ProcessKey {
 public:
  static constexpr std::size_t size = 32;
  // No byte is zero, so every masked byte differs from its plain one.
  static const std::array<std::uint8_t, size>& bytes();
  // The first eight bytes as one word.
  static std::uint64_t word();
};

}  // namespace engine
