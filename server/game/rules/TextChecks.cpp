/*
 * Decodes UTF-8 into code points and judges names by them, so lengths count characters rather than
 * bytes. isVisibleName rejects text that fails to decode before it looks at any point.
 */
#include "game/rules/TextChecks.h"

std::optional<std::u32string> codePoints(const std::string& text) {
  std::u32string points;
  for (std::size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    // Checked before the loop below, which reads length - 1 bytes past the lead.
    if (length == 0 || i + length > text.size()) {
      return std::nullopt;
    }
    // The shift leaves the lead byte's payload bits: 0x0F for length 3. E3 80 80 gives 3, then
    // 0xC0, then 0x3000, the wide space that isSpace catches.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        return std::nullopt;
      }
      point = (point << 6) | (next & 0x3F);
    }
    points.push_back(point);
    i += length;
  }
  return points;
}

bool isSpace(char32_t c) {
  return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x3000 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F;
}

bool isControl(char32_t c) {
  // Beyond the ASCII and C1 controls this covers zero-width characters, direction marks and the
  // byte order mark, which would not show in a name.
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}

bool isVisibleName(const std::string& text, std::size_t maxLength) {
  auto points = codePoints(text);
  if (!points || points->empty() || points->size() > maxLength) {
    return false;
  }
  for (char32_t c : *points) {
    if (isSpace(c) || isControl(c)) {
      return false;
    }
  }
  return true;
}
