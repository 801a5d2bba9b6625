/*
 * Checks how an item id leads to an equipment slot, which stats a slot raises, and that the
 * shipped item templates agree with the slot table. equipmentSlot() gives null for an id without a
 * slot, and the last test relies on that to pass over ids that the table does not cover.
 */
#include "rules/EquipmentSlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "rules/RuleBook.h"

TEST(EquipmentSlots, TheSlotComesFromTheSecondAndThirdCharacters) {
  const struct {
    const char* itemId;
    const char* type;  // nullptr: no slot
  } cases[] = {
      {"30101", "武器"},  {"31001", "鞋子"}, {"31201", "道服"}, {"30901", "腰带"},
      {"30801", nullptr}, {"3", nullptr},    {"", nullptr},     {"20101", nullptr},
  };
  for (const auto& c : cases) {
    // In "31201" the characters "12" select 道服. "20101" has the same "01" as the weapon "30101"
    // but starts with 2 and gets no slot, so the first character counts too.
    const EquipmentSlot* slot = equipmentSlot(c.itemId);
    if (c.type == nullptr) {
      EXPECT_EQ(slot, nullptr) << c.itemId;
    } else {
      ASSERT_NE(slot, nullptr) << c.itemId;
      EXPECT_EQ(slot->type, c.type) << c.itemId;
    }
  }
}

TEST(EquipmentSlots, EverySlotRaisesOnlyItemStats) {
  for (const EquipmentSlot& slot : kEquipmentSlots) {
    bool any = false;
    for (std::string_view stat : slot.stats) {
      // A slot's stat list may have empty places. They are skipped, and any makes sure that at
      // least one real stat is left.
      if (stat.empty()) {
        continue;
      }
      any = true;
      EXPECT_NE(std::find(kItemStats.begin(), kItemStats.end(), stat), kItemStats.end())
          << slot.code << " " << stat;
    }
    EXPECT_TRUE(any) << slot.code;
  }
  const EquipmentSlot& belt = *equipmentSlot("30901");
  EXPECT_TRUE(raises(belt, "mac"));
  EXPECT_FALSE(raises(belt, "hp"));
  EXPECT_FALSE(raises(belt, ""));
}

// The slot table and the shipped templates agree on each slot's type; worn things outside the
// table (玉佩, 护符) keep their template's type and no loot spread.
TEST(EquipmentSlots, TheShippedTemplatesOfASlotCarryItsType) {
  RuleBook rules;
  std::string error;
  ASSERT_TRUE(rules.load(LINGQI_GAME_DATA_DIR, error)) << error;
  int checked = 0;
  for (int code = 0; code < 100; ++code) {
    for (int kind = 0; kind < 100; ++kind) {
      char id[8];
      // Zero padding keeps each id at five characters: code 1 and kind 1 give "30101".
      std::snprintf(id, sizeof id, "3%02d%02d", code, kind);
      const auto* pattern = rules.itemTemplate(id);
      const EquipmentSlot* slot = equipmentSlot(id);
      if (pattern != nullptr && slot != nullptr) {
        EXPECT_EQ(pattern->value("type", ""), slot->type) << id;
        ++checked;
      }
    }
  }
  // Without this the test would pass even if no id had both a template and a slot.
  EXPECT_GT(checked, 0);
}
