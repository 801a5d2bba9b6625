#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The game data the server judges by, read from the same data files as the client: the level
// table, the item templates and which maps drop each template.
class RuleBook {
 public:
  struct Level {
    std::string levelName;
    int exp = 0;  // the cost of a breakthrough from this level
  };

  bool load(const std::string& folder, std::string& error);

  const Level* level(int level) const;
  const nlohmann::json* itemTemplate(const std::string& itemId) const;
  // The most stat points loot of the template can carry for a character of the level: a draw
  // from a map's deepest floor adds at most that floor minus one, and only maps the level may
  // enter count. Nothing when no such map drops the template.
  std::optional<int> maxLootBonus(const std::string& itemId, int level) const;

 private:
  // A map that drops a template: the level it needs and the bonus its deepest floor gives.
  struct Source {
    int needLevel = 0;
    int maxBonus = 0;
  };

  std::map<int, Level> levels_;
  std::map<std::string, nlohmann::json> items_;
  std::map<std::string, std::vector<Source>> sources_;
};
