/*
 * Loads game rules from folders of JSON files and checks lookups, loot limits and load errors. The
 * first two tests read the shipped data, so their expected numbers have to follow any change to
 * it. The last one writes small folders with one fault each and expects load() to fail with a
 * message that points to the fault.
 */
#include "rules/RuleBook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "support/TempFolder.h"

TEST(RuleBook, ReadsTheShippedGameData) {
  RuleBook rules;
  std::string error;
  ASSERT_TRUE(rules.load(LINGQI_GAME_DATA_DIR, error)) << error;
  ASSERT_NE(rules.level(1), nullptr);
  EXPECT_EQ(rules.level(1)->levelName, "炼气一阶");
  EXPECT_EQ(rules.level(1)->exp, 100);
  // A level or an item id that the data does not have gives null, so callers must check before
  // they dereference.
  EXPECT_EQ(rules.level(50), nullptr);
  ASSERT_NE(rules.itemTemplate("30101"), nullptr);
  EXPECT_EQ((*rules.itemTemplate("30101"))["price"], 19);
  EXPECT_EQ(rules.itemTemplate("3"), nullptr);
}

TEST(RuleBook, LootIsBoundByTheMapsTheLevelMayEnter) {
  RuleBook rules;
  std::string error;
  ASSERT_TRUE(rules.load(LINGQI_GAME_DATA_DIR, error)) << error;
  struct Case {
    const char* itemId;
    int level;
    // No value means that the item cannot drop for this level at all; 0 means that it can drop but
    // gains nothing.
    std::optional<int> most;
  };
  // 30101 drops on map 1 (level 1, floors to 20), 30108 on map 8 (level 35, floors to 160),
  // 30209 on map 1001 (level 40), whose floor the fights never change: the floor button reaches
  // floor 1 at most, which adds nothing.
  const Case cases[] = {
      {"30101", 1, 19},
      {"30101", 0, std::nullopt},
      {"30101", 49, 19},
      {"30108", 34, std::nullopt},
      {"30108", 35, 159},
      {"30209", 1, std::nullopt},
      {"30209", 39, std::nullopt},
      {"30209", 40, 0},
      {"39999", 49, std::nullopt},
      {"10101", 1, 19},
  };
  // The limit is one less than the highest floor: 20 floors give 19 and 160 give 159. It comes
  // from the map and not from the character's level, so 30101 still has 19 at level 49.
  for (const Case& c : cases) {
    EXPECT_EQ(rules.maxLootBonus(c.itemId, c.level), c.most) << c.itemId << " at " << c.level;
  }
}

namespace {
// These two fit together: the drop row names map 1, which the map file has. Cases that leave out
// the last two fields get them as defaults, so only the person or item file is at fault there.
const char* const kMaps = R"({"gameData":[{"mapID":1,"need_lv":1}]})";
const char* const kDrops = R"({"gameData":[{"mapID":"1","item1":"30101"}]})";
}  // namespace

TEST(RuleBook, RefusesMissingOrMisshapenFiles) {
  const TempFolder folder("lingqi-rules");
  const std::string person = R"({"gameData":[{"level":1,"levelName":"炼气一阶","exp":100}]})";
  const std::string items = R"({"gameData":[{"itemId":"30101"}]})";
  struct Case {
    const char* what;
    std::string person;
    std::string items;
    const char* mentions;
    std::string maps = kMaps;
    std::string drops = kDrops;
  };
  const Case cases[] = {
      {"no person file", "", R"({"gameData":[]})", "person"},
      {"not JSON", "{", R"({"gameData":[]})", "person"},
      {"no gameData", R"({"rows":[]})", R"({"gameData":[]})", "person"},
      {"level as text", R"({"gameData":[{"level":"1","levelName":"x","exp":1}]})",
       R"({"gameData":[]})", "person"},
      {"item without id", person, R"({"gameData":[{"name":"剑"}]})", "itemId"},
      {"price as text", person, R"({"gameData":[{"itemId":"30101","price":"19"}]})", "price"},
      {"map without its level", person, items, "need_lv", R"({"gameData":[{"mapID":1}]})"},
      {"no drop file", person, items, "drop", kMaps, ""},
      {"drop row of no map", person, items, "drop", kMaps,
       R"({"gameData":[{"mapID":"2","item1":"30101"}]})"},
  };
  for (const Case& c : cases) {
    // write() makes no file for an empty text, so the folder must be emptied first. Otherwise "no
    // drop file" would find the drop.json of the case before it and load.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto write = [&](const char* name, const std::string& text) {
      if (!text.empty()) {
        std::ofstream(folder / name) << text;
      }
    };
    write("person.json", c.person);
    write("items.json", c.items);
    write("maps.json", c.maps);
    write("drop.json", c.drops);
    RuleBook rules;
    std::string error;
    EXPECT_FALSE(rules.load(folder.string(), error)) << c.what;
    // Checking the message as well shows that the load failed over the intended file or field and
    // not over something else in the folder.
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.what << ": " << error;
  }
}
