#pragma once

#include <cstdint>

namespace engine {

// An integer that never sits in memory as itself: it is held masked with the process key and
// unmasked only when read.
class MaskedInt {
 public:
  MaskedInt() : MaskedInt(0) {}
  explicit MaskedInt(std::int64_t value);
  MaskedInt& operator=(std::int64_t value);

  std::int64_t value() const;

  // One key per process makes equal values mask alike.
  bool operator==(const MaskedInt&) const = default;

 private:
  std::uint64_t masked_;
};

}  // namespace engine
