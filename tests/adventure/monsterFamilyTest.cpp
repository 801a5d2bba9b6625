/*
 * Checks the choice of a portrait from a monster's name, and that the drawings it can lead to
 * exist for the shipped monsters and the fighter. The name is matched by the words in it, and one
 * that matches no family gets the demon portrait.
 */
#include "adventure/monsterFamily.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

const std::filesystem::path kAssets = LINGQI_ASSETS_DIR;

bool drawn(const std::string& sprite) {
  return std::filesystem::is_regular_file(kAssets / "sprites" / (sprite + ".svg"));
}

TEST(monsterFamily, NamesFallIntoTheirFamilyByTheFirstWordThatMatches) {
  struct Case {
    const char* name;
    const char* sprite;
  };
  // Names that hold words of two families go to the one listed first.
  const Case cases[] = {
      {"野兔精", "portrait-hare"},      {"霞光仙鹤", "portrait-fowl"},
      {"妖林狼王", "portrait-wolf"},    {"黑风豹妖", "portrait-wolf"},
      {"九幽魔蛟", "portrait-snake"},   {"山魈", "portrait-ape"},
      {"雷兽夔牛", "portrait-beast"},   {"噬魂魔蛛", "portrait-insect"},
      {"血煞魔将", "portrait-warrior"}, {"千年树妖", "portrait-plant"},
      {"勾魂鬼差", "portrait-ghost"},   {"心魔", "portrait-ghost"},
      {"混沌魔神", "portrait-demon"},   {"石像", "portrait-demon"},
      {"", "portrait-demon"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(monsterFamily::portraitFor(c.name), c.sprite) << c.name;
  }
}

TEST(monsterFamily, EveryShippedMonsterAndTheFighterHaveAPortraitDrawn) {
  std::ifstream file(kAssets / "dataDocument" / "monster.json");
  const nlohmann::json monsters = nlohmann::json::parse(file)["gameData"];
  // Without this an empty list would pass, as the loop would check nothing.
  ASSERT_FALSE(monsters.empty());
  for (const nlohmann::json& monster : monsters) {
    const std::string name = monster["Name"];
    EXPECT_TRUE(drawn(monsterFamily::portraitFor(name))) << name;
  }
  EXPECT_TRUE(drawn(monsterFamily::fighterPortrait));
}

}  // namespace
