/*
 * Sends a filled MonsterData to JSON and back, then pins how the reader treats key case and a
 * numeric ID.
 */
#include "data/MonsterData.h"

#include <gtest/gtest.h>

#include "RecordRoundTrip.h"

TEST(MonsterData, RoundTripsEveryField) {
  MonsterData monster;
  monster.ID = "100001";
  monster.Name = "妖狼";
  // 3.5 and 1.75 are exact in binary, so the comparison needs no tolerance.
  monster.Exp = 3.5f;
  monster.boss = 4;
  monster.Hp = 5;
  monster.Mp = 6;
  monster.DCMin = 7;
  monster.DCMax = 8;
  monster.MCMin = 9;
  monster.MCMax = 10;
  monster.AC = 11;
  monster.MAC = 12;
  monster.Hit = 13;
  monster.intervel = 1.75f;
  expectRoundTrip(monster, R"({"ID": "100001", "Name": "妖狼", "Exp": 3.5, "boss": 4, "Hp": 5,
    "Mp": 6, "DCMin": 7, "DCMax": 8, "MCMin": 9, "MCMax": 10, "AC": 11, "MAC": 12, "Hit": 13,
    "intervel": 1.75})");
}

TEST(MonsterData, IdIsTextAndKeysAreCaseSensitive) {
  // The unmatched key hp is ignored rather than rejected, so Hp ends as 7, not 50.
  auto read = RecordJson::fromText<MonsterData>(R"({"ID": "0100001", "hp": 50, "Hp": 7})");
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(read.value->ID, "0100001");
  EXPECT_EQ(read.value->Hp, 7);

  auto numericId = RecordJson::fromText<MonsterData>(R"({"ID": 100001})");
  EXPECT_FALSE(numericId);
  EXPECT_EQ(numericId.field, "ID");
}
