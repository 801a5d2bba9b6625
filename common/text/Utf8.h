#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// The one UTF-8 decoder of the game: everything it keeps or relays as text is checked by it.
struct Utf8 {
  // A code point and the byte offset where it starts.
  struct Point {
    char32_t point = 0;
    std::size_t at = 0;
  };

  // The code points of well-formed UTF-8 text; nothing when the text is cut short or holds an
  // overlong form, a surrogate or a code point past U+10FFFF.
  static std::optional<std::vector<Point>> decode(std::string_view text);

  static bool isValid(std::string_view text) { return decode(text).has_value(); }
};
