/*
 * Draws the masking key on first use and then serves the same bytes to every caller, whole or as a
 * word.
 */
#include "platform/antitamper/ProcessKey.h"

#include <openssl/rand.h>

#include <cstring>
#include <random>

namespace engine {

namespace {

std::array<std::uint8_t, ProcessKey::size> draw() {
  std::array<std::uint8_t, ProcessKey::size> key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
    // The system's source failed; the device's own entropy still beats a fixed key.
    std::random_device device;
    for (auto& byte : key) {
      byte = static_cast<std::uint8_t>(device());
    }
  }
  // Runs after either source, since both can yield zero bytes.
  for (auto& byte : key) {
    if (byte == 0) {
      byte = 0xA5;
    }
  }
  return key;
}

}  // namespace

const std::array<std::uint8_t, ProcessKey::size>& ProcessKey::bytes() {
  // A local static is initialised once, even when several threads arrive together.
  static const std::array<std::uint8_t, size> key = draw();
  return key;
}

std::uint64_t ProcessKey::word() {
  std::uint64_t word = 0;
  // Copies in the machine's own byte order.
  std::memcpy(&word, bytes().data(), sizeof word);
  return word;
}

}  // namespace engine
