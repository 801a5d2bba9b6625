/*
 * Checks dropData, a row with two text fields and 35 numbered item slots. The tests cover its JSON
 * form, the order in which forEachField visits the fields, and a row that fills a single slot.
 */
#include "data/dropData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordRoundTrip.h"

namespace {

// The data-file key of every slot, in slot order.
std::vector<std::string> slotKeys() {
  // The keys are generated, which gives a list independent of the field table under test.
  std::vector<std::string> keys;
  for (int slot = 1; slot <= 35; ++slot) {
    keys.push_back("item" + std::to_string(slot));
  }
  return keys;
}

}  // namespace

TEST(dropData, RoundTripsEverySlot) {
  dropData row;
  row.mapID = "1001";
  row.chance = "25";
  // Each inner pair starts with a string, so the JSON library builds an object here, not an array
  // of arrays.
  nlohmann::json expected = {{"mapID", "1001"}, {"chance", "25"}};
  row.item1 = "31";
  row.item2 = "32";
  row.item3 = "33";
  row.item4 = "34";
  row.item5 = "35";
  row.item6 = "36";
  row.item7 = "37";
  row.item8 = "38";
  row.item9 = "39";
  row.item10 = "310";
  row.item11 = "311";
  row.item12 = "312";
  row.item13 = "313";
  row.item14 = "314";
  row.item15 = "315";
  row.item16 = "316";
  row.item17 = "317";
  row.item18 = "318";
  row.item19 = "319";
  row.item20 = "320";
  row.item21 = "321";
  row.item22 = "322";
  row.item23 = "323";
  row.item24 = "324";
  row.item25 = "325";
  row.item26 = "326";
  row.item27 = "327";
  row.item28 = "328";
  row.item29 = "329";
  row.item30 = "330";
  row.item31 = "331";
  row.item32 = "332";
  row.item33 = "333";
  row.item34 = "334";
  row.item35 = "335";
  for (int index = 0; index < 35; ++index) {
    // Slot n holds "3" followed by n, so index 9 stands for item10 and expects "310". A slot
    // written under another slot's key therefore cannot match.
    expected[slotKeys()[index]] = "3" + std::to_string(index + 1);
  }
  expectRoundTrip(row, expected.dump());
}

TEST(dropData, WalksItsFieldsInSlotOrder) {
  // The loot pool keeps the order of this walk.
  std::vector<std::string> walked;
  forEachField<dropData>([&](const auto& field) { walked.emplace_back(field.name); });
  std::vector<std::string> expected = {"mapID", "chance"};
  for (const std::string& key : slotKeys()) {
    expected.push_back(key);
  }
  EXPECT_EQ(walked, expected);
}

TEST(dropData, RowWithOneItemReadsTheOtherSlotsEmpty) {
  auto read = RecordJson::fromText<dropData>(R"({"mapID": "1", "chance": "30", "item1": "30101"})");
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(read.value->mapID, "1");
  EXPECT_EQ(read.value->chance, "30");
  EXPECT_EQ(read.value->item1, "30101");
  int empty = 0;
  forEachField<dropData>([&](const auto& field) {
    // The prefix test leaves out mapID and chance, and item1 is the filled slot, so 35 - 1 = 34
    // slots remain to be counted as empty.
    if (field.name != "item1" && field.name.starts_with("item") &&
        ((*read.value).*field.member).empty()) {
      ++empty;
    }
  });
  EXPECT_EQ(empty, 34);
}
