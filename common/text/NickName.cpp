/*
 * Turns typed text into a shown name and a key for comparison, or into nothing. The raw text is
 * decoded and checked first, then trimmed, folded by NFKC and trimmed again. Only the key is
 * changed; the shown name stays as typed.
 */
#include "text/NickName.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <utf8proc.h>

#include "text/NameRules.h"
#include "text/Utf8.h"

namespace {

// The text less white space at both ends; nothing when it is not UTF-8.
std::optional<std::string> trimmed(const std::string& text) {
  auto points = Utf8::decode(text);
  if (!points) {
    return std::nullopt;
  }
  std::size_t first = 0;
  std::size_t last = points->size();
  while (first < last && NameRules::isWhite((*points)[first].point)) {
    ++first;
  }
  while (last > first && NameRules::isWhite((*points)[last - 1].point)) {
    --last;
  }
  // For " ab " first is 1 and last is 3, so bytes 1 and 2 are kept; for all white space both
  // offsets equal the text's size and the result is empty.
  std::size_t begin = first < points->size() ? (*points)[first].at : text.size();
  std::size_t end = last < points->size() ? (*points)[last].at : text.size();
  return text.substr(begin, end - begin);
}

}  // namespace

std::optional<NickName> NickName::from(const std::string& typed) {
  auto points = Utf8::decode(typed);
  if (!points || points->size() > kMaxLength ||
      std::any_of(points->begin(), points->end(), [](const Utf8::Point& p) {
        return p.point == ',' || NameRules::isInvisible(p.point);
      })) {
    return std::nullopt;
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
  // Folding can bring new white space to the ends: U+00A8 becomes a space and a combining mark.
  auto key = trimmed(reinterpret_cast<const char*>(folded.get()));
  if (!key || key->empty()) {
    return std::nullopt;
  }
  return NickName{typed, *key};
}
