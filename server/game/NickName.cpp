#include "game/NickName.h"

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include <utf8proc.h>

namespace {

bool isWhite(utf8proc_int32_t point) {
  utf8proc_category_t category = utf8proc_category(point);
  return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
         category == UTF8PROC_CATEGORY_ZP || (point >= 0x09 && point <= 0x0D) || point == 0x85;
}

// The code points of the text, each with the offset where it starts; nothing when the text is
// not UTF-8.
std::optional<std::vector<std::pair<utf8proc_int32_t, std::size_t>>> decoded(
    const std::string& text) {
  auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  std::vector<std::pair<utf8proc_int32_t, std::size_t>> points;
  for (std::size_t at = 0; at < text.size();) {
    utf8proc_int32_t point = 0;
    utf8proc_ssize_t length =
        utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(text.size() - at), &point);
    if (length <= 0) {
      return std::nullopt;
    }
    points.emplace_back(point, at);
    at += static_cast<std::size_t>(length);
  }
  return points;
}

// The text less white space at both ends; nothing when it is not UTF-8.
std::optional<std::string> trimmed(const std::string& text) {
  auto points = decoded(text);
  if (!points) {
    return std::nullopt;
  }
  std::size_t first = 0;
  std::size_t last = points->size();
  while (first < last && isWhite((*points)[first].first)) {
    ++first;
  }
  while (last > first && isWhite((*points)[last - 1].first)) {
    --last;
  }
  std::size_t begin = first < points->size() ? (*points)[first].second : text.size();
  std::size_t end = last < points->size() ? (*points)[last].second : text.size();
  return text.substr(begin, end - begin);
}

}  // namespace

std::optional<NickName> NickName::from(const std::string& typed) {
  auto points = decoded(typed);
  if (!points || points->size() > kMaxLength) {
    return std::nullopt;
  }
  for (const auto& [point, at] : *points) {
    utf8proc_category_t category = utf8proc_category(point);
    if (point == ',' || category == UTF8PROC_CATEGORY_CC || category == UTF8PROC_CATEGORY_CF) {
      return std::nullopt;
    }
  }
  auto inner = trimmed(typed);
  if (inner->empty()) {
    return std::nullopt;
  }
  // No NUL is left to cut the C string short: it is a control character.
  std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> folded(
      utf8proc_NFKC(reinterpret_cast<const utf8proc_uint8_t*>(inner->c_str())), &std::free);
  if (!folded) {
    return std::nullopt;
  }
  auto key = trimmed(reinterpret_cast<const char*>(folded.get()));
  if (!key || key->empty()) {
    return std::nullopt;
  }
  return NickName{typed, *key};
}
