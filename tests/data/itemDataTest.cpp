/*
 * Checks that an item writes all but its creation time, and that a partial item still reads.
 */
#include "data/itemData.h"

#include <gtest/gtest.h>

#include "RecordRoundTrip.h"
#include "RecordSamples.h"
#include "core/RecordJson.h"

TEST(itemData, RoundTripsEveryDataFieldButNotTheCreationTime) {
  expectRoundTrip(sampleItem(), kSampleItemJson);
}

TEST(itemData, ServerItemWithoutEquipReadsAnEmptyFlag) {
  auto read = RecordJson::fromText<itemData>(
      R"({"id": 81, "itemId": "30102", "userId": 2, "name": "剑", "creaTime": "2024-01-01"})");
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(read.value->id, 81);
  EXPECT_EQ(read.value->equip, "");
  // The creaTime text in the input is ignored, so the field keeps its default, the clock's epoch.
  EXPECT_EQ(read.value->creaTime, std::chrono::system_clock::time_point{});
}
