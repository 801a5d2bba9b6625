/*
 * Checks how a found item is made from a template: new luck, owner, name and type, plus stat
 * bonuses that depend on the item's id and the floor. The tests seed the engine's generator, roll
 * an item, and repeat the same draws on a second generator with the same seed. The order of draws
 * is therefore part of what is fixed: luck first, then the floor bonus m, then the stats of that
 * kind. Adding, dropping or swapping a draw in the roll breaks these tests even if the ranges stay
 * right.
 */
#include "adventure/lootRoll.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/itemData.h"
#include "data/mapData.h"
#include "platform/Random.h"
#include "support/ScopedEngine.h"

namespace {

// A template with one point in every stat, so that every bonus shows.
itemData pattern(const std::string& itemId) {
  itemData item;
  item.itemId = itemId;
  item.name = "青竹剑";
  item.type = "模板";
  item.price = 19;
  item.lv = 3;
  item.hp = item.ac = item.mac = item.dc1 = item.dc2 = item.mc1 = item.mc2 = 1;
  item.equip = "1";
  item.userId = 77;
  item.id = 5;
  return item;
}

mapData trial() {
  mapData map;
  map.mapID = 1;
  map.name = "新手试练";
  return map;
}

// Adds up the points gained over the template, whose seven stats are 1 each. Luck is left out, as
// it is drawn anew and not a bonus.
int bonus(const itemData& item) {
  return item.hp + item.ac + item.mac + item.dc1 + item.dc2 + item.mc1 + item.mc2 - 7;
}

class lootRollTest : public ::testing::Test {
 protected:
  ScopedEngine game;
};

TEST_F(lootRollTest, TheCopyBelongsToTheFinderWithNewLuckAndWhereItWasFound) {
  game->random().seed(3);
  const itemData item = lootRoll::roll(pattern("30101"), 42, trial(), 0);
  engine::Random replay(3);
  EXPECT_EQ(item.lucky, replay.range(-100, 101));
  EXPECT_EQ(item.userId, 42);
  EXPECT_EQ(item.equip, "0");
  EXPECT_EQ(item.name, "新手试练第1层\n青竹剑");
  EXPECT_EQ(item.type, "武器");
  EXPECT_EQ(bonus(item), 0);
  EXPECT_EQ(item.itemId, "30101");
  EXPECT_EQ(item.price, 19);
  EXPECT_EQ(item.lv, 3);
  EXPECT_EQ(item.id, 5);
  // Floors are counted from 0 but named from 1, so floor 9 reads as the tenth.
  EXPECT_EQ(lootRoll::roll(pattern("30101"), 42, trial(), 9).name, "新手试练第10层\n青竹剑");
}

TEST_F(lootRollTest, WhatIsNotEquipmentKeepsItsTypeAndStatsButStillDrawsTheFloorBonus) {
  // Besides other kinds of item, the list has ids too short to name a slot, an empty one, and two
  // that begin like equipment but match no slot.
  for (const char* itemId : {"20101", "10101", "31", "3", "", "31301", "30801"}) {
    SCOPED_TRACE(itemId);
    game->random().seed(8);
    const itemData item = lootRoll::roll(pattern(itemId), 42, trial(), 6);
    EXPECT_EQ(item.type, "模板");
    EXPECT_EQ(bonus(item), 0);
    engine::Random replay(8);
    EXPECT_EQ(item.lucky, replay.range(-100, 101));
    // Skips the floor bonus, which is drawn for floor 6 even when unused. The next draw of both
    // generators then agrees only if the roll made exactly these two draws.
    replay.range(0, 7);
    EXPECT_EQ(game->random().range(0, 1'000'000), replay.range(0, 1'000'000));
  }
}

TEST_F(lootRollTest, EachSlotGetsItsTypeAndItsBonusesFromDrawsInOrder) {
  struct Case {
    const char* itemId;
    const char* type;
    // The expected item from the replayed draws that follow luck and m.
    std::function<void(engine::Random&, int m, itemData&)> bonuses;
  };
  const auto below = [](engine::Random& r, int m) { return r.range(0, m); };
  const auto attack = [below](engine::Random& r, int m, itemData& e) {
    const int o = below(r, m);
    e.dc2 += o;
    // The halving is done on whole numbers before the float draw, and the result is cut to a whole
    // number: m = 10 and o = 3 give 7 / 2 = 3, so the draw runs from 0 to 3.
    e.dc1 += static_cast<int>(r.range(0.0f, static_cast<float>((m - o) / 2)));
  };
  const auto magic = [below](engine::Random& r, int m, itemData& e) {
    const int o = below(r, m);
    e.mc1 += o;
    e.mc2 += below(r, m - o);
  };
  const Case cases[] = {
      {"30101", "武器", attack},
      {"31001", "鞋子", attack},
      {"30201", "道服", [below](engine::Random& r, int m, itemData& e) { e.hp += below(r, m); }},
      {"30301", "道服", [below](engine::Random& r, int m, itemData& e) { e.hp += below(r, m); }},
      {"31201", "道服", [below](engine::Random& r, int m, itemData& e) { e.hp += below(r, m); }},
      {"30401", "头盔", [below](engine::Random& r, int m, itemData& e) { e.ac += below(r, m); }},
      {"30501", "项链", [below](engine::Random& r, int m, itemData& e) { e.mac += below(r, m); }},
      {"30601", "手镯", magic},
      {"30701", "戒指", magic},
      {"30901", "腰带",
       [below](engine::Random& r, int m, itemData& e) {
         // Each draw is limited by what the earlier ones left over. With m = 20, o = 7, a = 4 and
         // b = 3, the last is drawn below 6, so the four together stay under 20.
         const int o = below(r, m);
         const int a = below(r, m - o);
         const int b = below(r, m - o - a);
         const int t = below(r, m - o - a - b);
         e.ac += o;
         e.mac += a;
         e.dc1 += b;
         e.dc2 += t;
       }},
  };
  for (const Case& c : cases) {
    // Many seeds are tried because a single one could draw zeros and hide a bonus that went to the
    // wrong stat.
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE(std::string(c.itemId) + " seed " + std::to_string(seed));
      game->random().seed(seed);
      const itemData item = lootRoll::roll(pattern(c.itemId), 42, trial(), 30);
      engine::Random replay(seed);
      itemData expected = pattern(c.itemId);
      expected.lucky = replay.range(-100, 101);
      // The upper end is exclusive, so floor 30 gives an m from 0 to 30.
      const int m = replay.range(0, 31);
      c.bonuses(replay, m, expected);
      EXPECT_EQ(item.type, c.type);
      EXPECT_EQ(item.lucky, expected.lucky);
      EXPECT_EQ(item.hp, expected.hp);
      EXPECT_EQ(item.ac, expected.ac);
      EXPECT_EQ(item.mac, expected.mac);
      EXPECT_EQ(item.dc1, expected.dc1);
      EXPECT_EQ(item.dc2, expected.dc2);
      EXPECT_EQ(item.mc1, expected.mc1);
      EXPECT_EQ(item.mc2, expected.mc2);
    }
  }
}

TEST_F(lootRollTest, AFloorGivesAtMostOnePointLessThanItsNumberInAll) {
  const char* slots[] = {"30101", "31001", "30201", "30301", "31201",
                         "30401", "30501", "30601", "30701", "30901"};
  for (int floor = 0; floor <= 7; ++floor) {
    int best = 0;
    for (const char* itemId : slots) {
      for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        game->random().seed(seed);
        const itemData item = lootRoll::roll(pattern(itemId), 42, trial(), floor);
        const int gained = bonus(item);
        best = std::max(best, gained);
        // On floor 7, m is at most 7 and a stat is drawn below m, so 6 points are the most. Floors
        // 0 and 1 both give none, hence the max with 0.
        ASSERT_LE(gained, std::max(0, floor - 1)) << itemId << " on floor " << floor;
        ASSERT_GE(std::min({item.hp, item.ac, item.mac, item.dc1, item.dc2, item.mc1, item.mc2}),
                  1);
      }
    }
    // The bound is reached, so it is the bound and not a smaller one.
    EXPECT_EQ(best, std::max(0, floor - 1)) << "floor " << floor;
  }
}

}  // namespace
