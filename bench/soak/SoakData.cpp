#include "soak/SoakData.h"

#include <fstream>

namespace {

// The "gameData" array of a data file, or null.
nlohmann::json rows(const std::string& path) {
  std::ifstream file(path);
  nlohmann::json document = nlohmann::json::parse(file, nullptr, false);
  if (!document.is_object() || !document.contains("gameData") || !document["gameData"].is_array()) {
    return nullptr;
  }
  return document["gameData"];
}

}  // namespace

bool SoakData::load(const std::string& folder, std::string& error) {
  const nlohmann::json levels = rows(folder + "/person.json");
  const nlohmann::json items = rows(folder + "/items.json");
  if (levels.is_null() || items.is_null()) {
    error = "cannot read person.json and items.json in " + folder;
    return false;
  }
  for (const nlohmann::json& row : levels) {
    levels_.push_back(
        {row.value("level", 0), row.value("levelName", std::string()), row.value("exp", 0)});
  }
  for (const nlohmann::json& row : items) {
    if (row.value("needLv", 0) == 1) {
      loot_.push_back(row);
    }
  }
  if (levels_.empty() || loot_.empty()) {
    error = "no levels or no first-level items in " + folder;
    return false;
  }
  return true;
}

const SoakData::Level* SoakData::level(int number) const {
  for (const Level& row : levels_) {
    if (row.level == number) {
      return &row;
    }
  }
  return nullptr;
}
