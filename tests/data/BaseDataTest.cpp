/*
 * Checks a save's passage through RecordJson: nested records and lists survive a round trip,
 * missing keys give defaults, and a fault reports the path to the bad entry.
 */
#include "data/BaseData.h"

#include <gtest/gtest.h>

#include <string>

#include "RecordRoundTrip.h"
#include "RecordSamples.h"
#include "core/RecordJson.h"

TEST(BaseData, RoundTripsNestedMapAndBothLists) {
  BaseData save;
  save.price = 120;
  save.md = sampleMap();
  save.InventoryitemList = {sampleItem(), itemData{}};
  mapData progress;
  progress.mapID = 1;
  progress.level = 3;
  save.mapLevelList = {progress};
  // The writer supplies the blank item's text, so the expected JSON need not spell out the
  // defaults of itemData.
  const std::string blankItem = RecordJson::toText(itemData{});
  expectRoundTrip(save, std::string(R"({"price": 120, "md": )") + kSampleMapJson +
                            R"(, "InventoryitemList": [)" + kSampleItemJson + ", " + blankItem +
                            R"(], "mapLevelList": [{"mapID": 1, "name": "", "icon": "",
                            "monster": "", "MonsterCount": 0, "need_lv": 0, "level": 3}]})");
}

TEST(BaseData, EmptyObjectReadsAsABlankSave) {
  auto read = RecordJson::fromText<BaseData>("{}");
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(read.value->price, 0);
  EXPECT_EQ(read.value->md.mapID, 0);
  EXPECT_TRUE(read.value->InventoryitemList.empty());
  EXPECT_TRUE(read.value->mapLevelList.empty());
}

TEST(BaseData, FaultInsideAListNamesTheEntryAndField) {
  // 99999999999 is past 2147483647, the limit of a 32-bit integer. The first entry is valid, so
  // the reported index must be 1, counting from zero.
  auto read = RecordJson::fromText<BaseData>(
      R"({"price": 1, "mapLevelList": [{"mapID": 1}, {"mapID": 2, "level": 99999999999}]})");
  EXPECT_FALSE(read);
  EXPECT_EQ(read.field, "mapLevelList[1].level");
  EXPECT_NE(read.error.find("mapLevelList[1].level"), std::string::npos);
}
