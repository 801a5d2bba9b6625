/*
 * Checks the movement text in both directions: sendRequest writes an id and four numbers joined by
 * commas, and parse reads them back or refuses the text.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "realtime/positionEntity.h"

TEST(positionEntity, SendRequestWritesTheMovementText) {
  // The 9s appear in none of the expected texts: sendRequest writes its arguments, not the
  // entity's own values.
  const positionEntity pe(9, 9);
  // Numbers keep at most seven significant digits: 12345678 becomes 1.234568E+07, while 1234567
  // fits and stays plain.
  const struct {
    float targetX, targetY, originX, originY;
    const char* text;
  } cases[] = {
      {1.5f, -2, 0, 0, "abc,1.5,-2,0,0"},
      {1.0f / 3, 2.0f / 3, -0.5f, 100, "abc,0.3333333,0.6666667,-0.5,100"},
      {1e-05f, 0.0001f, 1234567, 12345678, "abc,1E-05,0.0001,1234567,1.234568E+07"},
      {12, 7, 0.125f, -7, "abc,12,7,0.125,-7"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pe.sendRequest("abc", c.targetX, c.targetY, c.originX, c.originY), c.text);
  }
}

TEST(positionEntity, ConstructorsAndPoints) {
  const positionEntity target(3, 4);
  EXPECT_EQ(target, positionEntity(3, 4, 0, 0));
  const positionEntity walk(3, 4, 1, 2);
  EXPECT_EQ(walk.TargetPosition(), (engine::Vector3{3, 4, 0}));
  EXPECT_EQ(walk.originalPosition(), (engine::Vector3{1, 2, 0}));
  EXPECT_EQ(positionEntity(), positionEntity(0, 0, 0, 0));
}

TEST(positionEntity, ParsesWhatSendRequestWrites) {
  const positionEntity pe;
  // 1/3 is written as 0.3333333, which does not read back as the same float, hence the tolerant
  // comparison for it.
  const auto parsed = positionEntity::parse(pe.sendRequest("b", 1e-05f, -2, 1.0f / 3, 1.5e7f));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->id, "b");
  EXPECT_FLOAT_EQ(parsed->position.TargetX, 1e-05f);
  EXPECT_EQ(parsed->position.TargetY, -2);
  EXPECT_FLOAT_EQ(parsed->position.originalX, 1.0f / 3);
  EXPECT_EQ(parsed->position.originalY, 1.5e7f);
}

TEST(positionEntity, ParseRefusesTextsOfTheWrongForm) {
  // 1e99 is well formed but lies beyond the range of a float.
  for (const char* text : {"", "b", "b,1,2,3", "b,1,2,3,", "b,1,2,x,4", "b, 1,2,3,4", "b,1,2,3,4 ",
                           "b,1,2,3,inf", "b,nan,2,3,4", "b,1e99,2,3,4", "b,1,,3,4"}) {
    EXPECT_FALSE(positionEntity::parse(text)) << text;
  }
  // Pieces after the fifth are not read.
  const auto longer = positionEntity::parse("b,1,2,3,4,tail");
  ASSERT_TRUE(longer);
  EXPECT_EQ(longer->position, positionEntity(1, 2, 3, 4));
  // The id, unlike the numbers, may be empty.
  EXPECT_EQ(positionEntity::parse(",1,2,3,4")->id, "");
}
