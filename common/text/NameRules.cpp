/*
 * Judges text by code point rather than by byte: both text checks decode the UTF-8 first, return
 * false when that fails, and then apply the per-point tests, which rest on utf8proc's categories.
 */
#include "text/NameRules.h"

#include <algorithm>

#include <utf8proc.h>

#include "text/Utf8.h"

namespace NameRules {

bool isWhite(char32_t point) {
  const auto code = static_cast<utf8proc_int32_t>(point);
  const utf8proc_category_t category = utf8proc_category(code);
  // Unicode files tab to carriage return and NEL under control characters, not separators, so they
  // are listed by hand.
  return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
         category == UTF8PROC_CATEGORY_ZP || (point >= 0x09 && point <= 0x0D) || point == 0x85;
}

bool isInvisible(char32_t point) {
  const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(point));
  return category == UTF8PROC_CATEGORY_CC || category == UTF8PROC_CATEGORY_CF;
}

bool isBlank(std::string_view text) {
  const auto points = Utf8::decode(text);
  return points && std::all_of(points->begin(), points->end(),
                               [](const Utf8::Point& p) { return isWhite(p.point); });
}

bool isVisibleName(std::string_view text, std::size_t maxLength) {
  const auto points = Utf8::decode(text);
  // The limit counts code points: "主城" has length 2, although it takes 6 bytes.
  return points && !points->empty() && points->size() <= maxLength &&
         std::none_of(points->begin(), points->end(), [](const Utf8::Point& p) {
           return isWhite(p.point) || isInvisible(p.point);
         });
}

}  // namespace NameRules
