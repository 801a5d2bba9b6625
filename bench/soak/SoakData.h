#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "rules/RuleBook.h"

// The game data the simulated players need: the server's level table (costs and names of the
// breakthroughs) and the item templates that the first map's loot is rolled from.
class SoakData {
 public:
  // False with a message when a file is missing or not of the expected form.
  bool load(const std::string& folder, std::string& error);

  // The row of a level, or null past the table's ends.
  const RuleBook::Level* level(int number) const { return rules_.level(number); }
  // Templates a first-floor battle may drop: every item of level 1.
  const std::vector<nlohmann::json>& loot() const { return loot_; }

 private:
  RuleBook rules_;
  std::vector<nlohmann::json> loot_;
};
