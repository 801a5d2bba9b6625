/*
 * Round-trips a full map and reads an entry holding only two keys.
 */
#include "data/mapData.h"

#include <gtest/gtest.h>

#include "RecordRoundTrip.h"
#include "RecordSamples.h"
#include "core/RecordJson.h"

TEST(mapData, RoundTripsEveryField) {
  expectRoundTrip(sampleMap(), kSampleMapJson);
}

TEST(mapData, ProgressEntryReadsWithOnlyItsIdAndFloor) {
  auto read = RecordJson::fromText<mapData>(R"({"mapID": 1001, "level": 4})");
  ASSERT_TRUE(read) << read.error;
  // Setting just the two given fields makes the comparison check that the others kept their
  // defaults.
  mapData expected;
  expected.mapID = 1001;
  expected.level = 4;
  EXPECT_EQ(RecordJson::toJson(*read.value), RecordJson::toJson(expected));
}
