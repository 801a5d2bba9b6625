/*
 * Loads four JSON data files into lookup tables and answers questions about levels, templates and
 * loot from them. load checks the shape of the rows as it goes, so the queries can read the tables
 * without checking again. Items and maps are processed before drops, because a drop row is
 * resolved against both and leaves one Source per template it names. After a false return the
 * tables may be partly filled, so the book must not be queried.
 */
#include "rules/RuleBook.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "rules/MapFloors.h"

namespace {

// The "gameData" array of one data file, or nothing with error set.
std::optional<nlohmann::json> readGameData(const std::string& folder, const std::string& name,
                                           std::string& error) {
  std::string path = folder + "/" + name + ".json";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, malformed JSON yields a discarded value, which is no object and so
  // ends in the same error as a missing list.
  nlohmann::json document = nlohmann::json::parse(text.str(), nullptr, false);
  if (!document.is_object() || !document.contains("gameData") || !document["gameData"].is_array()) {
    error = path + " has no gameData list";
    return std::nullopt;
  }
  return document["gameData"];
}

bool isInt(const nlohmann::json& row, const char* key) {
  // contains has to come first, as operator[] on a const object requires the key to exist. A value
  // written 2.0 is a float and fails the test.
  return row.contains(key) && row[key].is_number_integer();
}

}  // namespace

bool RuleBook::load(const std::string& folder, std::string& error) {
  auto person = readGameData(folder, "person", error);
  // Each file is read only if the one before succeeded, so error keeps the first failure and drops
  // has a value only when all four do.
  auto items = person ? readGameData(folder, "items", error) : std::nullopt;
  auto maps = items ? readGameData(folder, "maps", error) : std::nullopt;
  auto drops = maps ? readGameData(folder, "drop", error) : std::nullopt;
  if (!drops) {
    return false;
  }
  for (const auto& row : *person) {
    if (!row.is_object() || !isInt(row, "level") || !isInt(row, "exp") ||
        !row.contains("levelName") || !row["levelName"].is_string()) {
      error = "person: a row lacks level, levelName or exp";
      return false;
    }
    levels_[row["level"].get<int>()] = {row["levelName"].get<std::string>(), row["exp"].get<int>()};
  }
  // The routes read these fields of a template as they are; a row of another shape is refused
  // here instead of failing a request later.
  const char* numbers[] = {"hp", "ac", "mac", "dc1", "dc2", "mc1", "mc2", "price", "lucky"};
  for (const auto& row : *items) {
    if (!row.is_object() || !row.contains("itemId") || !row["itemId"].is_string() ||
        (row.contains("name") && !row["name"].is_string())) {
      error = "items: a row lacks its itemId or has a name that is not text";
      return false;
    }
    for (const char* field : numbers) {
      // A template may omit a number; only one that is present with another type is refused.
      if (row.contains(field) && !isInt(row, field)) {
        error =
            "items: " + row["itemId"].get<std::string>() + "." + field + " is not a whole number";
        return false;
      }
    }
    items_[row["itemId"].get<std::string>()] = row;
  }
  // Loot from floor f carries at most f − 1 bonus points, so the last floor bounds a map's loot.
  std::map<std::string, Source> mapSources;
  for (const auto& row : *maps) {
    if (!row.is_object() || !isInt(row, "mapID") || !isInt(row, "need_lv")) {
      error = "maps: a row lacks its mapID or need_lv";
      return false;
    }
    int mapID = row["mapID"].get<int>();
    // Map 3 ends at floor 60 and gives a bonus of 59; map 1001 ends at floor 1 and gives 0. The
    // key is text because drop rows write mapID as a string.
    mapSources[std::to_string(mapID)] = {row["need_lv"].get<int>(),
                                         std::max(lastFloor(mapID) - 1, 0)};
  }
  // A drop row names its map by mapID and its loot in the fields item1, item2, …
  for (const auto& row : *drops) {
    auto map = row.is_object() && row.contains("mapID") && row["mapID"].is_string()
                   ? mapSources.find(row["mapID"].get<std::string>())
                   : mapSources.end();
    if (map == mapSources.end()) {
      error = "drop: a row names no map of maps";
      return false;
    }
    for (const auto& [field, value] : row.items()) {
      // rfind at position 0 is a prefix test. A value that names no known template is skipped, not
      // treated as an error.
      if (field.rfind("item", 0) == 0 && value.is_string() &&
          items_.count(value.get<std::string>())) {
        sources_[value.get<std::string>()].push_back(map->second);
      }
    }
  }
  return true;
}

const RuleBook::Level* RuleBook::level(int level) const {
  // The result points into levels_, so it must not outlive the book.
  auto found = levels_.find(level);
  return found == levels_.end() ? nullptr : &found->second;
}

std::optional<int> RuleBook::maxLootBonus(const std::string& itemId, int level) const {
  auto found = sources_.find(itemId);
  if (found == sources_.end()) {
    return std::nullopt;
  }
  std::optional<int> most;
  for (const Source& source : found->second) {
    if (source.needLevel <= level) {
      // With sources {1, 19} and {10, 199}, level 5 gives 19, level 10 gives 199 and level 0 gives
      // nothing. A result of 0 still means that the template drops, only without bonus.
      most = std::max(most.value_or(0), source.maxBonus);
    }
  }
  return most;
}

const nlohmann::json* RuleBook::itemTemplate(const std::string& itemId) const {
  auto found = items_.find(itemId);
  return found == items_.end() ? nullptr : &found->second;
}
