#include "game/NickName.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include <utf8proc.h>

namespace {

bool isWhite(utf8proc_int32_t point) {
  utf8proc_category_t category = utf8proc_category(point);
  return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
         category == UTF8PROC_CATEGORY_ZP || (point >= 0x09 && point <= 0x0D) || point == 0x85;
}

// The text less white space at both ends, with its code points; nothing when it is not UTF-8.
std::optional<std::string> trimmed(const std::string& text, std::vector<utf8proc_int32_t>& points) {
  auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  std::vector<std::size_t> starts;
  points.clear();
  for (std::size_t at = 0; at < text.size();) {
    utf8proc_int32_t point = 0;
    utf8proc_ssize_t length =
        utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(text.size() - at), &point);
    if (length <= 0) {
      return std::nullopt;
    }
    starts.push_back(at);
    points.push_back(point);
    at += static_cast<std::size_t>(length);
  }
  std::size_t first = 0;
  std::size_t last = points.size();
  while (first < last && isWhite(points[first])) {
    ++first;
  }
  while (last > first && isWhite(points[last - 1])) {
    --last;
  }
  starts.push_back(text.size());
  points = std::vector<utf8proc_int32_t>(points.begin() + first, points.begin() + last);
  return text.substr(starts[first], starts[last] - starts[first]);
}

}  // namespace

std::optional<NickName> NickName::from(const std::string& typed) {
  std::vector<utf8proc_int32_t> points;
  auto shown = trimmed(typed, points);
  if (!shown || points.empty() || points.size() > kMaxLength) {
    return std::nullopt;
  }
  for (utf8proc_int32_t point : points) {
    utf8proc_category_t category = utf8proc_category(point);
    if (point == ',' || category == UTF8PROC_CATEGORY_CC || category == UTF8PROC_CATEGORY_CF) {
      return std::nullopt;
    }
  }
  // No NUL is left to cut the C string short: it is a control character.
  std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> folded(
      utf8proc_NFKC(reinterpret_cast<const utf8proc_uint8_t*>(shown->c_str())), &std::free);
  if (!folded) {
    return std::nullopt;
  }
  auto key = trimmed(reinterpret_cast<const char*>(folded.get()), points);
  if (!key || key->empty()) {
    return std::nullopt;
  }
  return NickName{*shown, *key};
}
