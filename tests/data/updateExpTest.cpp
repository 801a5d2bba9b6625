/*
 * Pins the JSON keys and values of updateExp, for a default-constructed one and a filled one.
 */
#include "data/updateExp.h"

#include <gtest/gtest.h>

#include "RecordRoundTrip.h"
#include "core/RecordJson.h"

TEST(updateExp, StartsAsAPlainUploadForNoCharacter) {
  // Comparing parsed JSON rather than text keeps spacing and key order from mattering.
  EXPECT_EQ(RecordJson::toJson(updateExp{}),
            nlohmann::json::parse(R"({"userId": -1, "level": -1, "levelName": "", "hasExp": 0})"));
}

TEST(updateExp, RoundTripsABreakthrough) {
  updateExp upload;
  upload.userId = 7;
  upload.level = 2;
  upload.levelName = "炼气二阶";
  upload.hasExp = 40;
  expectRoundTrip(upload, R"({"userId": 7, "level": 2, "levelName": "炼气二阶", "hasExp": 40})");
}
