/*
 * Walks the text one code point at a time with utf8proc, noting each one's byte offset, and gives
 * up at the first malformed sequence.
 */
#include "text/Utf8.h"

#include <utf8proc.h>

std::optional<std::vector<Utf8::Point>> Utf8::decode(std::string_view text) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  std::vector<Point> points;
  points.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    utf8proc_int32_t point = 0;
    const utf8proc_ssize_t length =
        utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(text.size() - at), &point);
    // A length of zero would never move the offset on.
    if (length <= 0) {
      return std::nullopt;
    }
    points.push_back({static_cast<char32_t>(point), at});
    at += static_cast<std::size_t>(length);
  }
  return points;
}
