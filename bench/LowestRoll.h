#pragma once

#include <string>

#include <nlohmann/json.hpp>

// The body of a character creation with the lowest rolls the server accepts, for the programs
// that set up accounts of their own before they measure or fuzz.
inline nlohmann::json lowestRoll(const std::string& nickName) {
  return {{"nickName", nickName},
          {"tz", "凡体"},
          {"hp", 30},
          {"mp", 30},
          {"dc1", 1},
          {"dc2", 5},
          {"mc1", 1},
          {"mc2", 5},
          {"ac", 1},
          {"mac", 1}};
}
