/*
 * Loads a RuleBook from a folder of JSON files, first the shipped game data and then small folders
 * with one fault each. A load that fails must return false and name the faulty file or field in
 * its error.
 */
#include "game/RuleBook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

TEST(RuleBook, ReadsTheShippedGameData) {
  RuleBook rules;
  std::string error;
  ASSERT_TRUE(rules.load(LINGQI_GAME_DATA_DIR, error)) << error;
  ASSERT_NE(rules.level(1), nullptr);
  EXPECT_EQ(rules.level(1)->levelName, "炼气一阶");
  EXPECT_EQ(rules.level(1)->exp, 100);
  // An unknown level gives null, so callers must check before they dereference.
  EXPECT_EQ(rules.level(50), nullptr);
  ASSERT_NE(rules.itemTemplate("30101"), nullptr);
  EXPECT_EQ((*rules.itemTemplate("30101"))["price"], 19);
  // An item id must match whole; the start of one finds nothing.
  EXPECT_EQ(rules.itemTemplate("3"), nullptr);
  // Map 8 goes down to floor 160; map 1001 never leaves its floor.
  EXPECT_EQ(rules.maxLootBonus(), 159);
}

TEST(RuleBook, RefusesMissingOrMisshapenFiles) {
  auto folder = std::filesystem::temp_directory_path() /
                ("lingqi-rules-" + std::to_string(std::random_device()()));
  const std::string person = R"({"gameData":[{"level":1,"levelName":"炼气一阶","exp":100}]})";
  const std::string maps = R"({"gameData":[{"mapID":1}]})";
  struct Case {
    const char* what;
    std::string person;
    std::string items;
    const char* mentions;
  };
  // maps.json is valid in every case, so the refusal comes from the person or items text.
  const Case cases[] = {
      {"no person file", "", R"({"gameData":[]})", "person"},
      {"not JSON", "{", R"({"gameData":[]})", "person"},
      {"no gameData", R"({"rows":[]})", R"({"gameData":[]})", "person"},
      {"level as text", R"({"gameData":[{"level":"1","levelName":"x","exp":1}]})",
       R"({"gameData":[]})", "person"},
      {"item without id", person, R"({"gameData":[{"name":"剑"}]})", "itemId"},
      {"price as text", person, R"({"gameData":[{"itemId":"30101","price":"19"}]})", "price"},
  };
  for (const Case& c : cases) {
    // Emptied each time, or the file left by the previous case would hide a missing one.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto write = [&](const char* name, const std::string& text) {
      // Empty text means that the file is not created at all.
      if (!text.empty()) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // load reads it.
        std::ofstream(folder / name) << text;
      }
    };
    write("person.json", c.person);
    write("items.json", c.items);
    write("maps.json", maps);
    RuleBook rules;
    std::string error;
    EXPECT_FALSE(rules.load(folder.string(), error)) << c.what;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.what << ": " << error;
  }
  std::filesystem::remove_all(folder);
}
