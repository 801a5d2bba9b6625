/*
 * Checks User's JSON form, chiefly its optional exp, which can hold a number, be null or be
 * absent.
 */
#include "data/User.h"

#include <gtest/gtest.h>

#include "RecordRoundTrip.h"
#include "core/RecordJson.h"

TEST(User, RoundTripsWithAndWithoutExp) {
  User user;
  user.loginDate = "l1";
  user.userId = 2;
  user.updateTime = "u3";
  user.createTime = "c4";
  user.level = 5;
  user.exp = 6;
  expectRoundTrip(user, R"({"loginDate": "l1", "userId": 2, "updateTime": "u3",
    "createTime": "c4", "level": 5, "exp": 6})");
  user.exp.reset();
  // An empty optional keeps its key and writes null, so a record without exp still has all six
  // keys.
  expectRoundTrip(user, R"({"loginDate": "l1", "userId": 2, "updateTime": "u3",
    "createTime": "c4", "level": 5, "exp": null})");
}

TEST(User, AbsentExpReadsAsNone) {
  auto read = RecordJson::fromText<User>(R"({"userId": 2})");
  ASSERT_TRUE(read) << read.error;
  EXPECT_FALSE(read.value->exp.has_value());
}
