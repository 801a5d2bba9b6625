/*
 * Passes text through the same XOR routine, flip, on the way in and on the way out.
 */
#include "platform/antitamper/MaskedString.h"

#include <cstddef>

#include "platform/antitamper/ProcessKey.h"

namespace engine {

MaskedString::MaskedString(std::string_view text) : masked_(flip(text)) {}

MaskedString& MaskedString::operator=(std::string_view text) {
  masked_ = flip(text);
  return *this;
}

std::string MaskedString::value() const {
  return flip(masked_);
}

std::string MaskedString::flip(std::string_view bytes) {
  const auto& key = ProcessKey::bytes();
  std::string out(bytes.size(), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The key repeats over longer texts: with 32 key bytes, byte 32 uses key[0] again. The length
    // stays unmasked.
    out[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ key[i % key.size()]);
  }
  return out;
}

}  // namespace engine
