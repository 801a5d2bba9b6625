#pragma once

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// The game data the server judges by, read from the same data files as the client: the level
// table, the item templates and the deepest floor any map has.
class RuleBook {
 public:
  struct Level {
    std::string levelName;
    int exp = 0;  // the cost of a breakthrough from this level
  };

  bool load(const std::string& folder, std::string& error);

  const Level* level(int level) const;
  const nlohmann::json* itemTemplate(const std::string& itemId) const;
  // The most stat points loot can add to one item: a draw from the deepest floor adds at most
  // that floor minus one.
  int maxLootBonus() const { return deepestFloor_ > 0 ? deepestFloor_ - 1 : 0; }

 private:
  std::map<int, Level> levels_;
  std::map<std::string, nlohmann::json> items_;
  int deepestFloor_ = 0;
};
