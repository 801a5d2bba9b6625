/*
 * Splits the text into views, then converts the second and third pieces, and yields nullopt if
 * either fails. The views point into the caller's text and are not kept after the call.
 */
#include "core/ParseVector3.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace {

std::vector<std::string_view> splitAtCommas(std::string_view text) {
  std::vector<std::string_view> pieces;
  for (std::size_t begin = 0;;) {
    const std::size_t comma = text.find(',', begin);
    pieces.push_back(text.substr(begin, comma - begin));
    // Tested after the push, so the last piece counts even when empty: "3," gives two pieces.
    if (comma == std::string_view::npos) {
      return pieces;
    }
    begin = comma + 1;
  }
}

std::optional<float> parseNumber(std::string_view piece) {
  constexpr std::string_view blanks = " \t\r\n";
  const std::size_t first = piece.find_first_not_of(blanks);
  if (first == std::string_view::npos) {
    return std::nullopt;
  }
  piece = piece.substr(first, piece.find_last_not_of(blanks) - first + 1);
  // from_chars accepts no leading plus, so one is dropped; "+-3" keeps its plus and is rejected.
  if (piece.size() > 1 && piece.front() == '+' && piece[1] != '-') {
    piece.remove_prefix(1);
  }
  float value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // Requiring end to reach the last character rejects "3abc"; isfinite rejects "inf" and "nan",
  // which from_chars accepts.
  if (error != std::errc() || end != piece.data() + piece.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<engine::Vector3> ParseVector3(std::string_view str) {
  const std::vector<std::string_view> pieces = splitAtCommas(str);
  if (pieces.size() < 3) {
    return std::nullopt;
  }
  const std::optional<float> x = parseNumber(pieces[1]);
  const std::optional<float> y = parseNumber(pieces[2]);
  if (!x || !y) {
    return std::nullopt;
  }
  return engine::Vector3{*x, *y, 0};
}
