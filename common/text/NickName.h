#pragma once

#include <cstddef>
#include <optional>
#include <string>

// A character's name as the game server takes it: what the player typed, white space at its
// ends included, and the key by which two names count as the same one.
struct NickName {
  static constexpr std::size_t kMaxLength = 12;  // code points

  std::string shown;  // as typed
  std::string key;    // shown trimmed, in NFKC, trimmed again: look-alikes share it, and so do
                      // names that differ only in white space at their ends

  // Nothing when the text is not UTF-8, is longer than kMaxLength, is blank, or holds
  // a comma (the world's movement text separates its fields with commas) or a control or format
  // character (zero-width spaces, direction marks).
  static std::optional<NickName> from(const std::string& typed);
};
