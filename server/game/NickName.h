#pragma once

#include <cstddef>
#include <optional>
#include <string>

// A character's name as the game server takes it: what the player typed, less white space at
// both ends, and the key by which two names count as the same one.
struct NickName {
  static constexpr std::size_t kMaxLength = 12;  // code points

  std::string shown;  // as typed, trimmed
  std::string key;  // shown in NFKC, trimmed again: look-alikes such as full-width letters share it

  // Nothing when the text is not UTF-8, is empty or longer than kMaxLength once trimmed, or holds
  // a comma (the world's movement text separates its fields with commas) or a control or format
  // character (zero-width spaces, direction marks).
  static std::optional<NickName> from(const std::string& typed);
};
