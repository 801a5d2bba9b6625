#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Vector3.h"

// One player's latest movement: where it is walking to and where the walk began.
struct positionEntity {
  float TargetX = 0;
  float TargetY = 0;
  float originalX = 0;
  float originalY = 0;

  positionEntity() = default;
  positionEntity(float targetX, float targetY);
  positionEntity(float targetX, float targetY, float originX, float originY);

  friend bool operator==(const positionEntity&, const positionEntity&) = default;

  // The movement text "id,TargetX,TargetY,originalX,originalY" of the arguments, numbers with
  // at most 7 significant digits (1.5, -2, 0.3333333, 1E-05); the record's own values are not
  // used.
  std::string sendRequest(const std::string& id, float targetX, float targetY, float originX,
                          float originY) const;
  engine::Vector3 TargetPosition() const;
  engine::Vector3 originalPosition() const;

  // Splits a movement text into its id and record; absent when it has fewer than five pieces
  // or a number piece does not parse.
  struct Parsed;
  static std::optional<Parsed> parse(std::string_view text);
};

struct positionEntity::Parsed {
  std::string id;
  positionEntity position;
};
