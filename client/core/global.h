#pragma once

#include <string>

// Process-wide settings of the game.
class global {
 public:
  // The game server's base URL; every endpoint path is appended to it directly.
  static inline std::string url = "http://127.0.0.1:8080";
  // The kind of reward that the advertisement now playing will grant.
  static inline std::string watchAdType;
  // Held for the battle page's speed check.
  static inline bool hackCheck = false;
};
