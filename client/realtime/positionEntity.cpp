/*
 * Converts movements between their comma-separated text and the record. sendRequest writes the
 * text and parse reads it back, accepting it only when all four numbers are valid.
 */
#include "realtime/positionEntity.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The general format with at most 7 significant digits, exponent form only for very small or
// very large magnitudes: 1.5, -2, 0.3333333, 1E-05.
std::string general(float value) {
  // The longest results, such as -1.234567E-38, take 13 characters and fit easily.
  char text[32];
  std::snprintf(text, sizeof text, "%.7G", static_cast<double>(value));
  return text;
}

std::optional<float> number(std::string_view piece) {
  float value = 0;
  const char* end = piece.data() + piece.size();
  const auto [stop, error] = std::from_chars(piece.data(), end, value);
  // The whole piece must be used up, so "1.5x" and an empty piece fail. from_chars also reads
  // "inf" and "nan", which the last test turns away.
  if (error != std::errc() || stop != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

positionEntity::positionEntity(float targetX, float targetY) : TargetX(targetX), TargetY(targetY) {}

positionEntity::positionEntity(float targetX, float targetY, float originX, float originY)
    : TargetX(targetX), TargetY(targetY), originalX(originX), originalY(originY) {}

std::string positionEntity::sendRequest(const std::string& id, float targetX, float targetY,
                                        float originX, float originY) const {
  return id + "," + general(targetX) + "," + general(targetY) + "," + general(originX) + "," +
         general(originY);
}

engine::Vector3 positionEntity::TargetPosition() const {
  return {TargetX, TargetY, 0};
}

engine::Vector3 positionEntity::originalPosition() const {
  return {originalX, originalY, 0};
}

std::optional<positionEntity::Parsed> positionEntity::parse(std::string_view text) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    // After the last comma, npos - start exceeds what is left, and substr cuts it down to the rest
    // of the text.
    pieces.push_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
  }
  // For "a,1.5,-2,0,0" the id is a, the target (1.5, -2) and the origin (0, 0). Pieces after the
  // fifth are ignored, and an id must hold no comma, or the numbers shift.
  if (pieces.size() < 5) {
    return std::nullopt;
  }
  float values[4];
  for (int i = 0; i < 4; ++i) {
    const auto value = number(pieces[i + 1]);
    if (!value) {
      return std::nullopt;
    }
    values[i] = *value;
  }
  return Parsed{std::string(pieces[0]), {values[0], values[1], values[2], values[3]}};
}
