#pragma once

#include <string>

#include "core/FieldTable.h"

// One entry of a presence list: a player online and the world it is in.
struct PersonInfo {
  // Also the player's id in movement texts and the realm roster.
  std::string nickName;
  // "主城" or "灵界".
  std::string map;

  friend bool operator==(const PersonInfo&, const PersonInfo&) = default;

  static constexpr auto fields() {
    return std::tuple{
        dataField("nickName", &PersonInfo::nickName),
        dataField("map", &PersonInfo::map),
    };
  }
};
