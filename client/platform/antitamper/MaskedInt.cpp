/*
 * Stores the value XORed with the process word; reading applies the same XOR again, which restores
 * it, negative values included.
 */
#include "platform/antitamper/MaskedInt.h"

#include "platform/antitamper/ProcessKey.h"

namespace engine {

MaskedInt::MaskedInt(std::int64_t value)
    : masked_(static_cast<std::uint64_t>(value) ^ ProcessKey::word()) {}

MaskedInt& MaskedInt::operator=(std::int64_t value) {
  masked_ = static_cast<std::uint64_t>(value) ^ ProcessKey::word();
  return *this;
}

std::int64_t MaskedInt::value() const {
  return static_cast<std::int64_t>(masked_ ^ ProcessKey::word());
}

}  // namespace engine
