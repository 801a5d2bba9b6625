/*
 * Follows a found item through the rules: found builds it from its template and the reported loot,
 * admit decides whether a character may keep it, and wearing and removal decide who may change it
 * once stored. Tables pair each input with the verdict code expected. Template values come from
 * shippedRules, so a change to the shipped data can change the numbers here. The character passed
 * to admit carries its pace allowance from one call to the next, so the order of those calls
 * matters.
 */
#include "game/rules/ItemRules.h"

#include <gtest/gtest.h>

#include <string>

#include "rules/RuleBook.h"
#include "support/ShippedRules.h"

namespace {

// 30101 is a sword (青竹剑, dc1 1, dc2 3) that drops on map 1, whose deepest floor adds 19 at
// most; 30201 a robe (青竹道袍, hp 10, ac 1); 10101 a pill (聚气丹).
TEST(ItemRules, AFoundItemIsItsTemplateWithWhatItsSlotMayRaise) {
  struct Case {
    const char* what;
    ItemRules::Loot loot;
    int code;
    std::int64_t bonus;
  };
  // The bonus is the sum of what was raised over the template: dc1 from 1 to 4 and dc2 from 3 to 6
  // give 3 + 3 = 6, and hp from 10 to 12 gives 2. The name limit counts characters, not bytes: 61
  // letters and three Chinese characters make 64, though they take 70 bytes in UTF-8. A line break
  // in a name passes, a tab does not.
  const Case cases[] = {
      {"the template as it is", {"30101", 0, {}, std::nullopt}, 200, 0},
      {"a raised attack", {"30101", 5, {{"dc1", 4}, {"dc2", 6}}, "新手试练第3层\n青竹剑"}, 200, 6},
      {"a raised hp on a robe", {"30201", 0, {{"hp", 12}}, std::nullopt}, 200, 2},
      {"a raised hp on a sword", {"30101", 0, {{"hp", 1}}, std::nullopt}, 400, 0},
      {"a lowered attack", {"30101", 0, {{"dc1", 0}}, std::nullopt}, 400, 0},
      {"a raised pill", {"10101", 0, {{"hp", 1}}, std::nullopt}, 400, 0},
      {"luck at its end", {"30101", -100, {}, std::nullopt}, 200, 0},
      {"luck past its end", {"30101", 101, {}, std::nullopt}, 400, 0},
      {"an unknown template", {"39999", 0, {}, std::nullopt}, 400, 0},
      {"a name without the template's", {"30101", 0, {}, "新手试练第1层\n竹剑"}, 400, 0},
      {"a control character in the name", {"30101", 0, {}, "第1层\t青竹剑"}, 400, 0},
      {"a name of 64 characters", {"30101", 0, {}, std::string(61, 'x') + "青竹剑"}, 200, 0},
      {"a name of 65 characters", {"30101", 0, {}, std::string(62, 'x') + "青竹剑"}, 400, 0},
      {"a name that is not UTF-8", {"30101", 0, {}, "\xff青竹剑"}, 400, 0},
  };
  for (const Case& k : cases) {
    ItemRules::Found found = ItemRules::found(k.loot, shippedRules());
    EXPECT_EQ(found.verdict.code, k.code) << k.what;
    // Bonus and fields are compared for accepted loot alone; a refusal is judged by its code.
    if (found.verdict.accepted()) {
      EXPECT_EQ(found.bonus, k.bonus) << k.what;
      EXPECT_EQ(found.itemId, k.loot.itemId);
      EXPECT_FALSE(found.fields.contains("id")) << "the store gives the id";
      EXPECT_FALSE(found.fields.contains("equip"));
      for (const auto& [stat, value] : k.loot.stats) {
        EXPECT_EQ(found.fields[stat], value) << k.what;
      }
    }
  }
  ItemRules::Found lucky = ItemRules::found({"30101", 7, {}, std::nullopt}, shippedRules());
  EXPECT_EQ(lucky.fields["lucky"], 7) << "equipment carries its luck";
  EXPECT_EQ(lucky.fields["type"], "武器");
  ItemRules::Found pill = ItemRules::found({"10101", 7, {}, std::nullopt}, shippedRules());
  EXPECT_EQ(pill.fields["lucky"], 0) << "a pill keeps its template's";
}

TEST(ItemRules, ABagKeepsLootOfItsLevelAtItsPace) {
  const TokenBucket::Rate pace{0.5, 2};
  ItemRules::Found sword = ItemRules::found({"30101", 0, {}, std::nullopt}, shippedRules());
  ASSERT_TRUE(sword.verdict.accepted());
  struct Case {
    const char* what;
    int level;
    std::int64_t bonus;
    std::int64_t held;
    int code;
  };
  // held counts the items before this one, so kMaxItems - 1 still leaves room. Too rich a bonus is
  // answered 400, while a level or bag that cannot take the item gives 403.
  const Case cases[] = {
      {"a first item", 1, 0, 0, 200},
      {"the richest the map gives", 1, 19, 0, 200},
      {"richer than the map gives", 1, 20, 0, 400},
      {"a level that never entered the map", 0, 0, 0, 403},
      {"the last place in the bag", 1, 0, ItemRules::kMaxItems - 1, 200},
      {"a full bag", 1, 0, ItemRules::kMaxItems, 403},
  };
  for (const Case& k : cases) {
    // Each case needs a fresh character. Three of them are accepted at time 100, and with a burst
    // of two a shared character would get 429 on the third.
    Character c;
    c.level = k.level;
    ItemRules::Found item = sword;
    // Setting the bonus directly tests the map's limit without needing loot that adds up to it.
    item.bonus = k.bonus;
    EXPECT_EQ(ItemRules::admit(c, item, k.held, shippedRules(), pace, 100).code, k.code) << k.what;
  }
  // The burst of two, then nothing until the pace has refilled a place; a refusal spends none.
  Character c;
  c.level = 1;
  // At 100 both places go. At 101 half a place is back, which is too little; at 102 it has grown
  // to one whole place, which the first take spends and the second finds gone.
  const struct {
    double at;
    int code;
  } takes[] = {{100, 200}, {100, 200}, {100, 429}, {101, 429}, {102, 200}, {102, 429}};
  for (const auto& take : takes) {
    EXPECT_EQ(ItemRules::admit(c, sword, 0, shippedRules(), pace, take.at).code, take.code)
        << "at " << take.at;
  }
}

TEST(ItemRules, OnlyTheOwnerWearsOrThrowsAwayAnItem) {
  // The second value is the owning account, which the cases compare with 7 and 8.
  const StoredItem sword{5, 7, "0", "30101", ""};
  const StoredItem pill{6, 7, "0", "10101", ""};
  using Act = ItemRules::Change::Act;
  struct Case {
    const char* what;
    std::optional<StoredItem> item;
    std::int64_t account;
    const char* equip;
    int code;
  };
  // Another account's item gets the same 404 as a missing one, so the code does not tell a caller
  // that it exists. The kind of item matters for putting on but not for taking off: the pill is
  // refused for "1" and accepted for "0".
  const Case cases[] = {
      {"the owner puts on a sword", sword, 7, "1", 200},
      {"the owner takes off a sword", sword, 7, "0", 200},
      {"the owner puts on a pill", pill, 7, "1", 404},
      {"the owner takes off a pill", pill, 7, "0", 200},
      {"another account puts on the sword", sword, 8, "1", 404},
      {"another account takes off the sword", sword, 8, "0", 404},
      {"no such item", std::nullopt, 7, "0", 404},
      {"a state that is neither", sword, 7, "2", 400},
  };
  for (const Case& k : cases) {
    ItemRules::Change change = ItemRules::wearing(k.item, k.account, k.equip);
    EXPECT_EQ(change.verdict.code, k.code) << k.what;
    // A refused change must also carry Act::none, so code that goes by act alone changes nothing.
    EXPECT_EQ(change.act, k.code == 200 ? Act::wear : Act::none) << k.what;
    if (change.act == Act::wear) {
      EXPECT_EQ(change.equip, k.equip);
    }
  }
  EXPECT_EQ(ItemRules::removal(sword, 7).act, Act::remove);
  EXPECT_EQ(ItemRules::removal(sword, 8).verdict.code, 404);
  EXPECT_EQ(ItemRules::removal(sword, 8).act, Act::none);
  EXPECT_EQ(ItemRules::removal(std::nullopt, 7).verdict.code, 404);
}

}  // namespace
