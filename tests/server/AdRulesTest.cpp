/*
 * Exercises the daily allowance of ad views and what a view pays, on plain Character values. An
 * accepted view takes one off the allowance, adds one to the count and pays energy; a refused one
 * leaves all three alone.
 */
#include "game/rules/AdRules.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(AdRules, TenViewsADayThenRefused) {
  struct Case {
    int adTimes;  // views left before this one
    int code;
  };
  // The 1st, the 10th (one left) and the 11th (none left) view of a day.
  const Case cases[] = {{10, 200}, {1, 200}, {0, 429}, {-1, 429}};
  for (const Case& k : cases) {
    Character c;
    c.absorbExp = 10;
    c.hasExp = 7;
    c.adTimes = k.adTimes;
    c.adCount = 4;
    Verdict verdict = AdRules::watch(c, 3);
    EXPECT_EQ(verdict.code, k.code) << k.adTimes << " left";
    bool paid = verdict.accepted();
    EXPECT_EQ(c.adTimes, paid ? k.adTimes - 1 : k.adTimes);
    EXPECT_EQ(c.adCount, paid ? 5 : 4);
    // The payment is absorbExp times the second argument times 12: 10 * 3 * 12 = 360, so 7 becomes
    // 367.
    EXPECT_EQ(c.hasExp, paid ? 7 + 10 * 3 * 12 : 7);
  }
}

TEST(AdRules, AViewPaysNoMoreThanAClientCanRead) {
  Character c;
  // The full payment of INT_MAX * 10 * 12 does not fit in an int, and there is room for only 1
  // more, so the balance must stop at INT_MAX.
  c.absorbExp = INT_MAX;
  c.hasExp = INT_MAX - 1;
  c.adTimes = 1;
  EXPECT_TRUE(AdRules::watch(c, 10).accepted());
  EXPECT_EQ(c.hasExp, INT_MAX);
  EXPECT_EQ(c.randomMin, 10);
}

TEST(AdRules, TheAllowanceRenewsWithTheDay) {
  Character c;
  c.adDay = "2026-03-01";
  c.adTimes = 0;
  AdRules::renew(c, "2026-03-01");
  EXPECT_EQ(c.adTimes, 0) << "the same day";
  AdRules::renew(c, "2026-03-02");
  EXPECT_EQ(c.adTimes, AdRules::kDailyAds);
  EXPECT_EQ(c.adDay, "2026-03-02");

  EXPECT_EQ(AdRules::timesLeft("2026-03-01", 2, "2026-03-01"), 2);
  // The 2 views left belong to another day, so they give way to a full allowance.
  EXPECT_EQ(AdRules::timesLeft("2026-02-28", 2, "2026-03-01"), AdRules::kDailyAds);
  EXPECT_EQ(AdRules::timesLeft("", 0, "2026-03-01"), AdRules::kDailyAds);
}

}  // namespace
