#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The game data the simulated players need: the level table (costs and names of the
// breakthroughs) and the item templates that the first map's loot is rolled from.
class SoakData {
 public:
  struct Level {
    int level = 0;
    std::string levelName;
    int exp = 0;
  };

  // False with a message when a file is missing or not of the expected form.
  bool load(const std::string& folder, std::string& error);

  // The row of a level, or null past the table's ends.
  const Level* level(int number) const;
  // Templates a first-floor battle may drop: every item of level 1.
  const std::vector<nlohmann::json>& loot() const { return loot_; }

 private:
  std::vector<Level> levels_;
  std::vector<nlohmann::json> loot_;
};
