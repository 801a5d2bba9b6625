/*
 * Tests the helpers that copy records and the daily allowance kept in the preferences. The copy
 * tests use the shared samples and compare JSON forms, adding separate checks for the times that
 * JSON leaves out. The allowance tests run on an engine whose clock they fix: each sets a date,
 * stores a day and a count under "day" and "times1", calls adTime, and looks at both the result
 * and what was stored.
 */
#include "core/globalFunc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "RecordSamples.h"
#include "core/RecordJson.h"
#include "data/User.h"
#include "platform/Engine.h"
#include "support/TempFolder.h"

TEST(globalFunc, DeepCopyOfAPersonIsCompleteAndIndependent) {
  const PersonData source = samplePerson();
  PersonData copy = globalFunc::DeepCopyByReflection(source);

  // Equal JSON covers the written fields only, which is why adDate is compared on its own.
  EXPECT_EQ(RecordJson::toJson(copy), RecordJson::toJson(source));
  EXPECT_EQ(copy.adDate, source.adDate);
  EXPECT_NE(&copy.md, &source.md);
  EXPECT_EQ(RecordJson::toJson(copy.md), RecordJson::toJson(source.md));

  // Changes a plain field, a nested record and a list element of the copy; the source must keep 9,
  // 7 and the old name, so nothing is shared at any depth.
  copy.level = 99;
  copy.md.level = 42;
  copy.Inventoryitems.at(0).name = "改";
  EXPECT_EQ(source.level, 9);
  EXPECT_EQ(source.md.level, 7);
  EXPECT_EQ(source.Inventoryitems.at(0).name, "青锋剑");
}

TEST(globalFunc, DeepCopyOfAnItemKeepsItsCreationTime) {
  const itemData source = sampleItem();
  const itemData copy = globalFunc::DeepCopyByReflection(source);
  EXPECT_EQ(RecordJson::toJson(copy), RecordJson::toJson(source));
  // creaTime is missing from the JSON form, so only this line would catch its loss.
  EXPECT_EQ(copy.creaTime, source.creaTime);
}

TEST(globalFunc, CopyPropertiesToCopiesSameNamedFieldsOfTheSameType) {
  const PersonData person = samplePerson();
  User user;
  // A value that differs from the person's exp of 10, so an unwanted copy would be visible.
  user.exp = 5;
  globalFunc::CopyPropertiesTo(person, user);
  EXPECT_EQ(user.loginDate, person.loginDate);
  EXPECT_EQ(user.userId, 2);
  EXPECT_EQ(user.updateTime, "u3");
  EXPECT_EQ(user.createTime, "c4");
  EXPECT_EQ(user.level, 9);
  // PersonData's exp is an int, User's an optional int: not the same type, so left alone.
  EXPECT_EQ(user.exp, 5);

  itemData item = sampleItem();
  globalFunc::CopyPropertiesTo(person, item);
  // The item starts with userId 3, hp 9, dc2 13 and mac 11, and takes 2, 12, 15 and 19 from the
  // person. The name, luck and price below must keep the item's own values.
  EXPECT_EQ(item.userId, person.userId);
  EXPECT_EQ(item.hp, person.hp);
  EXPECT_EQ(item.dc2, person.dc2);
  EXPECT_EQ(item.mac, person.mac);
  EXPECT_EQ(item.name, "青锋剑");
  EXPECT_EQ(item.lucky, -7);
  EXPECT_EQ(item.price, 20);
}

namespace {

// A real engine over a fresh data folder, with the local date set by the test.
class AdTime : public ::testing::Test {
 protected:
  AdTime() {
    engine::EngineSettings settings;
    settings.dataFolder = folder_;
    settings.resourcesFolder = folder_;
    engine_ = std::make_unique<engine::Engine>(settings);
  }
  ~AdTime() override { engine_.reset(); }

  // Noon local time on that date.
  void setToday(int year, int month, int day) {
    std::tm date{};
    // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    date.tm_hour = 12;
    // -1 lets mktime work out whether daylight saving applies on that date.
    date.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&date));
    // The time is captured by value, so the clock stands still until the next setToday.
    engine_->wallClock().setSource([when] { return when; });
    ASSERT_EQ(engine_->wallClock().localNow().day, day);
  }

  engine::Preferences& preferences() { return engine_->preferences(); }

 private:
  // Declared before the engine because the constructor passes the folder to it, and so that the
  // folder is destroyed after it.
  TempFolder folder_{"lingqi-adtime"};
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace

TEST_F(AdTime, ANewDayRestoresTheAllowance) {
  setToday(2024, 3, 6);
  preferences().setInt("day", 5);
  preferences().setInt("times1", 2);
  // Day 6 follows the stored 5, so the remaining 2 is replaced by 10 and both keys are updated.
  EXPECT_EQ(globalFunc::adTime(), 10);
  EXPECT_EQ(preferences().getInt("times1"), 10);
  EXPECT_EQ(preferences().getInt("day"), 6);
}

TEST_F(AdTime, TheFirstOfAMonthAfterTheThirtyFirstDoesNot) {
  setToday(2024, 4, 1);
  preferences().setInt("day", 31);
  preferences().setInt("times1", 3);
  // The count stays at 3 while the stored day moves from 31 to 1. On the 2nd the day is again
  // above the stored one, and the count returns to 10.
  EXPECT_EQ(globalFunc::adTime(), 3);
  EXPECT_EQ(preferences().getInt("day"), 1);

  setToday(2024, 4, 2);
  EXPECT_EQ(globalFunc::adTime(), 10);
}

TEST_F(AdTime, NoStoredAllowanceGivesTheFullOneAndStoresIt) {
  setToday(2024, 3, 6);
  EXPECT_EQ(globalFunc::adTime(), 10);
  EXPECT_TRUE(preferences().hasKey("times1"));
  EXPECT_EQ(preferences().getInt("times1"), 10);
  EXPECT_EQ(preferences().getInt("day"), 6);
}

TEST_F(AdTime, TheSameDayKeepsTheStoredValue) {
  setToday(2024, 3, 6);
  preferences().setInt("day", 6);
  preferences().setInt("times1", 4);
  EXPECT_EQ(globalFunc::adTime(), 4);
  // The second call shows that asking does not use up the allowance.
  EXPECT_EQ(globalFunc::adTime(), 4);
  EXPECT_EQ(preferences().getInt("times1"), 4);
}
