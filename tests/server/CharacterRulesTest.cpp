/*
 * Drives the character rules on plain Character values, with the time passed in as a number, so no
 * test waits or needs a server. Most tests are tables: each row starts from a fresh character,
 * applies one rule, then checks both the verdict and the fields it may change. Ticks,
 * breakthroughs and offline pay share the stored energy in hasExp and the time in lastSeen, while
 * points and creation work on the attributes. Level names and physiques are checked against the
 * shipped rule book.
 */
#include "game/rules/CharacterRules.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "rules/RuleBook.h"
#include "support/ShippedRules.h"

namespace {

// A created character at level 1 (a breakthrough costs 100), last credited at 1000 s.
Character created() {
  // Every attribute starts at 3 and a tick is worth 10; the expected numbers in the tables below
  // are worked out from these values.
  Character c;
  c.userId = 7;
  c.nickName = "青云";
  c.nickKey = "青云";
  c.level = 1;
  c.levelName = "炼气一阶";
  c.absorbExp = 10;
  c.lastSeen = 1000;
  for (const char* name : CharacterRules::kAttributes) {
    c.attributes[name] = 3;
  }
  return c;
}

// Five seconds a tick with half a second of slack: a tick is credited from 4.5 seconds on, as the
// 4.4 and 4.5 rows show.
const CharacterRules::TickPace kPace{5, 0.5};

TEST(CharacterRules, CreditsOneTickPerPaceWhateverTheClientClaims) {
  struct Case {
    double since;  // seconds after the last credited tick
    std::int64_t stored;
    bool credited;
    std::int64_t hasExp;
  };
  // However long the gap, one call credits one tick: after 60 seconds 50 becomes 60, not 170. A
  // balance of INT_MAX - 4 has no room for the full 10 and stops at INT_MAX.
  const Case cases[] = {
      {0, 50, false, 50},
      {4.4, 50, false, 50},
      {4.5, 50, true, 60},
      {4.9, 50, true, 60},
      {60, 50, true, 60},
      {-30, 50, false, 50},
      {5, INT_MAX - 4, true, INT_MAX},
  };
  for (const Case& k : cases) {
    Character c = created();
    c.hasExp = k.stored;
    Verdict verdict = CharacterRules::tick(c, {}, 1000 + k.since, kPace, shippedRules());
    // A tick that comes too early is still answered with 200; only the energy and lastSeen show
    // whether it was credited.
    EXPECT_EQ(verdict.code, 200) << k.since;
    EXPECT_EQ(c.hasExp, k.hasExp) << k.since << " s after the last tick";
    // A credited tick moves lastSeen to the time of the call, so spare seconds are not saved up.
    // An early one must leave it alone, or a client calling every second would keep pushing its
    // next tick away.
    EXPECT_EQ(c.lastSeen, k.credited ? 1000 + k.since : 1000) << k.since;
  }
}

TEST(CharacterRules, BreaksThroughOnlyToTheNextLevelWithTheStoredEnergy) {
  struct Case {
    std::int64_t stored;
    int level;
    const char* levelName;
    int code;
  };
  const Case cases[] = {
      {100, 2, "炼气二阶", 200},  // exactly the cost
      {99, 2, "炼气二阶", 400},   // one short
      {500, 3, "炼气三阶", 400},  // a level skipped
      {500, 1, "炼气一阶", 400},  // the level it has
      {500, 2, "炼气三阶", 400},  // the wrong name
  };
  for (const Case& k : cases) {
    Character c = created();
    c.hasExp = k.stored;
    // Two points held beforehand show that a breakthrough adds to them rather than replacing them.
    c.allowPoint = 2;
    // No tick is due: only the stored energy pays.
    Verdict verdict =
        CharacterRules::tick(c, {k.level, k.levelName}, c.lastSeen + 1, kPace, shippedRules());
    EXPECT_EQ(verdict.code, k.code) << k.stored << " to " << k.level << " " << k.levelName;
    if (verdict.accepted()) {
      EXPECT_EQ(c.level, 2);
      EXPECT_EQ(c.levelName, "炼气二阶");
      EXPECT_EQ(c.hasExp, k.stored - 100);
      EXPECT_EQ(c.allowPoint, 2 + CharacterRules::kPointsPerBreakthrough);
    }
  }
  // Energy is set to the maximum so that a lack of it cannot be what refuses the breakthrough.
  Character top = created();
  top.level = 49;
  top.hasExp = INT_MAX;
  EXPECT_EQ(CharacterRules::tick(top, {50, ""}, top.lastSeen, kPace, shippedRules()).code, 400)
      << "past the last level";
}

TEST(CharacterRules, SpendsExactlyTheAllowedPoints) {
  struct Case {
    const char* what;
    int allowPoint;
    CharacterRules::Points request;
    int code;
  };
  // Attributes start at 3, and a request states their new values along with the points left.
  // Raising hp and jlg to 4 spends 2 of 5 and must leave 3; mp at 8 spends all 5, while 9 would
  // need 6. One raise that claims 3 left is refused because 5 - 1 is 4. Lowering hp to pay for mp
  // balances to zero, but is refused all the same.
  const Case cases[] = {
      {"nothing raised, nothing spent", 0, {{}, 0}, 200},
      {"a raise with no points", 0, {{{"hp", 4}}, 0}, 400},
      {"a raise with no points, claiming some were left", 0, {{{"hp", 4}}, -1}, 400},
      {"two raises, three left", 5, {{{"hp", 4}, {"jlg", 4}}, 3}, 200},
      {"all five on one field", 5, {{{"mp", 8}}, 0}, 200},
      {"more than allowed", 5, {{{"mp", 9}}, 0}, 400},
      {"fewer left than spent", 5, {{{"mp", 4}}, 3}, 400},
      {"a lowered field paying for a raise", 5, {{{"hp", 2}, {"mp", 4}}, 5}, 400},
      {"points left with nothing raised", 5, {{}, 4}, 400},
  };
  for (const Case& k : cases) {
    Character c = created();
    c.allowPoint = k.allowPoint;
    Verdict verdict = CharacterRules::addPoints(c, k.request);
    EXPECT_EQ(verdict.code, k.code) << k.what;
    if (verdict.accepted()) {
      EXPECT_EQ(c.allowPoint, k.request.allowPoint) << k.what;
      for (const auto& [name, value] : k.request.values) {
        EXPECT_EQ(c.attributes[name], value) << k.what << ": " << name;
      }
    }
  }
}

TEST(CharacterRules, CreatesOnlyARolledCharacterOnAnAccountWithoutOne) {
  // A creation that passes as it stands: 30 for hp and mp, 5 for dc2 and mc2, 1 elsewhere. Each
  // row changes it in one or two places, so a refusal comes from that change.
  auto rolled = [] {
    CharacterRules::Creation creation{{}, "凡体", "青云"};
    for (const char* name : CharacterRules::kAttributes) {
      creation.values[name] = 1;
    }
    creation.values["hp"] = 30;
    creation.values["mp"] = 30;
    creation.values["dc2"] = 5;
    creation.values["mc2"] = 5;
    return creation;
  };
  struct Case {
    const char* what;
    const char* field;  // the value changed, if any
    int value;
    const char* tz;
    const char* nickName;
    int code;
  };
  const Case cases[] = {
      {"the lowest roll", nullptr, 0, "凡体", "青云", 200},
      {"the top of a range", "hp", 49, "天地道体", "青云", 200},
      {"under a range", "hp", 29, "凡体", "青云", 400},
      {"over a range", "jlg", 11, "凡体", "青云", 400},
      {"a physique no roll gives", nullptr, 0, "周天星辰体", "青云", 400},
      {"an unknown physique", nullptr, 0, "神体", "青云", 400},
      {"a name with a comma", nullptr, 0, "凡体", "青,云", 400},
      {"a blank name", nullptr, 0, "凡体", "　", 400},
  };
  for (const Case& k : cases) {
    Character c;
    c.userId = 7;
    CharacterRules::Creation creation = rolled();
    if (k.field) {
      creation.values[k.field] = k.value;
    }
    creation.tz = k.tz;
    creation.nickName = k.nickName;
    Verdict verdict = CharacterRules::create(c, creation, shippedRules(), 86400);
    EXPECT_EQ(verdict.code, k.code) << k.what;
    // A refused creation must leave the account without a character, so that the player can try
    // again.
    EXPECT_EQ(c.created(), verdict.accepted()) << k.what;
    if (verdict.accepted()) {
      EXPECT_EQ(c.level, 1);
      EXPECT_EQ(c.levelName, "炼气一阶");
      EXPECT_EQ(c.registerFinish, "1");
      EXPECT_EQ(c.lastSeen, 86400);
      // 86400 seconds after the epoch is midnight of 2 January 1970 in UTC; a local time zone
      // would shift the text.
      EXPECT_EQ(c.updateTime, "1970-01-02 00:00:00");
      EXPECT_EQ(c.tz, k.tz);
    }
  }
  Character once = created();
  EXPECT_EQ(CharacterRules::create(once, rolled(), shippedRules(), 86400).code, 409)
      << "a second character on the account";
  EXPECT_EQ(once.nickName, "青云");
}

TEST(CharacterRules, ChangesOnlyACreatedCharacterAndStampsWhatItKeeps) {
  Character none;
  bool asked = false;
  // The callback records that it ran: without a character the wrapper has to refuse before it
  // calls the change at all.
  Verdict refused = CharacterRules::ofCreated(none, 0, [&](Character&) {
    asked = true;
    return Verdict{};
  });
  EXPECT_EQ(refused.code, 400);
  EXPECT_FALSE(asked);

  Character c = created();
  // A marker no real stamp can equal, which shows that a refused change leaves the update time
  // alone.
  c.updateTime = "before";
  EXPECT_EQ(CharacterRules::ofCreated(c, 0,
                                      [](Character&) {
                                        return Verdict{400, "no"};
                                      })
                .code,
            400);
  EXPECT_EQ(c.updateTime, "before");
  EXPECT_TRUE(CharacterRules::ofCreated(c, 0, [](Character&) {
                return Verdict{200, "ok"};
              }).accepted());
  EXPECT_EQ(c.updateTime, "1970-01-01 00:00:00");
}

TEST(CharacterRules, PaysWholeTicksOfTheAbsenceUpToTheCap) {
  struct Case {
    double away;
    double tickSeconds;
    std::int64_t earned;
  };
  // The pay is whole ticks times 10: 3600 / 5 = 720 ticks give 7200, and 4.9 seconds give none.
  // Twelve hours give 12 * 720 * 10 = 86400, and a thirteenth adds nothing. A tick length of zero
  // pays nothing instead of being divided by.
  const Case cases[] = {
      {0, 5, 0},
      {4.9, 5, 0},
      {5, 5, 10},
      {3600, 5, 7200},
      {12 * 3600, 5, 12 * 720 * 10},
      {13 * 3600, 5, 12 * 720 * 10},  // past the cap
      {-100, 5, 0},                   // the clock went back
      {3600, 0, 0},
  };
  for (const Case& k : cases) {
    Character c = created();
    c.hasExp = 5;
    // With lastSeen at 0, the time passed in is also the length of the absence.
    c.lastSeen = 0;
    CharacterRules::Payout payout = CharacterRules::payOffline(c, k.away, k.tickSeconds, 12);
    EXPECT_EQ(payout.earned, k.earned) << k.away << " s away";
    EXPECT_EQ(c.hasExp, 5 + k.earned) << k.away;
    // The reported absence is the real one, not cut to the twelve-hour cap, but never below zero.
    EXPECT_EQ(payout.away, k.away < 0 ? 0 : k.away);
    // The mark moves to the present in every row, even backwards with the clock and when nothing
    // was earned, so the same absence cannot be paid twice.
    EXPECT_EQ(c.lastSeen, k.away);
  }
  Character full = created();
  full.hasExp = INT_MAX - 3;
  // An hour is worth 7200, but only 3 fit under INT_MAX; the payout reports what was really added.
  EXPECT_EQ(CharacterRules::payOffline(full, full.lastSeen + 3600, 5, 12).earned, 3);
  EXPECT_EQ(full.hasExp, INT_MAX);
}

TEST(CharacterRules, KeepsTheCreationFlagToItsTwoValues) {
  for (const auto& [flag, code] :
       {std::pair{"0", 200}, std::pair{"1", 200}, std::pair{"2", 400}, std::pair{"", 400}}) {
    Character c = created();
    c.registerFinish = "1";
    EXPECT_EQ(CharacterRules::setRegisterFinish(c, flag).code, code) << flag;
    // A refused flag leaves the stored one as it was.
    EXPECT_EQ(c.registerFinish, code == 200 ? flag : "1");
  }
}

}  // namespace
