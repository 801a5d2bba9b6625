/*
 * Loads the level rules and the first-level item templates, and fails unless there is a level 1
 * and at least one such item.
 */
#include "soak/SoakData.h"

#include <fstream>

bool SoakData::load(const std::string& folder, std::string& error) {
  if (!rules_.load(folder, error)) {
    return false;
  }
  std::ifstream file(folder + "/items.json");
  // With exceptions off, a missing or malformed file gives a discarded value, which is no object,
  // so no loot is added and the last check reports it.
  const nlohmann::json document = nlohmann::json::parse(file, nullptr, false);
  if (document.is_object() && document.contains("gameData") && document["gameData"].is_array()) {
    for (const nlohmann::json& row : document["gameData"]) {
      if (row.value("needLv", 0) == 1) {
        loot_.push_back(row);
      }
    }
  }
  if (!rules_.level(1) || loot_.empty()) {
    error = "no levels or no first-level items in " + folder;
    return false;
  }
  return true;
}
