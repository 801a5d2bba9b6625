/*
 * Checks what follows the end of a fight: escape or death after a fall, loot and the victory line
 * after a win, and the pause that leads into the next battle. Tests open the page first, then
 * overwrite its loaded fighters with fall() or win(), choose the random draw through a seed, and
 * step frames so that the page's own update resolves the outcome. The page, the loadJson singleton
 * and the engine's random source are shared state, so loops set them again for each case.
 */
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "adventure/attackControl.h"
#include "adventure/battleScene.h"
#include "api/ResultItemData.h"
#include "core/RecordJson.h"
#include "data/BaseData.h"
#include "data/loadJson.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Random.h"
#include "platform/WallClock.h"
#include "platform/widgets/ScrollRect.h"
#include "ui/tooltip.h"

namespace {

const std::string kEscape =
    "你被<color=red>灰毛狼</color>打成重伤，你动用秘术使出千里大逃遁，元婴成功逃脱....\n";
const std::string kCave = "你躲在不知名的山洞中疗伤....\n";
const std::string kRecovered = "通过一段时间的疗伤，你感觉好了点....\n";
const std::string kSearching = "正在在寻找对你图谋不轨的敌人....\n";
const std::string kDeath =
    " 一声惨叫响彻天际，你被<color=red>灰毛狼</color>无情撕裂肉身，连元婴都无法逃脱，直接抹杀.";

// The fall's draw from 0.0 to 1.1, as the first draw of a source.
bool fallDraw(engine::Random& r, bool escapes) {
  // Above 0.8 is an escape, which is 0.3 of the 1.1 range, or about 27 in 100 draws. The
  // comparison is made in double, so a draw of exactly 0.8f, slightly more than 0.8, counts as an
  // escape.
  return (static_cast<double>(r.range(0.0f, 1.1f)) > 0.8) == escapes;
}

class battleResolutionTest : public battleScene {
 protected:
  // A fight whose character has just fallen to the wolf.
  void fall() {
    stage(fighter(30, 1, 1, 0, 0), {monster("石像", 40, 1, 1, 0)});
    // Below zero on purpose: the escape test expects the fall to bring it back to exactly 0.
    page().playerData->currentHp = -4;
    page().whokillyou = "灰毛狼";
    page().Battle->setText("");
  }
  // A fight the character has just won.
  void win() {
    stage(fighter(30, 1, 1, 0, 0), {monster("灰毛狼", 0, 1, 1, 0)});
    page().Battle->setText("");
  }
  std::optional<BaseData> saved() {
    // A save file that cannot be read is parsed as empty text, so callers must test the optional
    // before using it.
    return RecordJson::fromText<BaseData>(engine::Files::readText(savePath()).value_or("")).value;
  }
  std::string savePath() { return engine().files().persistentDataPath() + loadJson::saveFileName; }
  // Frames of a quarter second: a tick comes with every ninth, when more than 2 s have passed.
  static constexpr float kFrame = 0.25f;
  // A quarter is exact in binary, so the sum in run() does not drift and n gives exactly n steps.
  // Eight frames make 2.0 s, which is not yet more than 2; the ninth makes 2.25 s.
  void frames(int n) { run(kFrame * static_cast<float>(n), kFrame); }
  void ticks(int n) { frames(9 * n); }
};

TEST_F(battleResolutionTest, AnEscapeRestsInACaveAndTheFourthTickStartsAgain) {
  open(character());
  fall();
  engine().random().seed(seedWhere([](engine::Random& r) { return fallDraw(r, true); }));
  engine().step(kFrame);
  EXPECT_EQ(log(), kEscape);
  EXPECT_EQ(page().playerData->currentHp, 0);
  EXPECT_FALSE(page().dieCheck);
  EXPECT_FALSE(page().checkwin);
  EXPECT_FALSE(active(kDeathDialog));

  // The step that resolved the fall already counts towards the first tick: 1 + 26 = 27 frames, or
  // three ticks of nine. The character must still be at 0 and the staged monster still in place
  // until the fourth.
  frames(26);
  EXPECT_EQ(page().three, 3);
  EXPECT_EQ(page().playerData->currentHp, 0);
  EXPECT_EQ(page().enemyList[0].enemyName, "石像");
  frames(9);
  // The restart after an escape keeps the log, unlike the one after a victory, which empties it.
  EXPECT_EQ(log(), kEscape + kCave + kCave + kCave + kCave + kRecovered);
  const int hp = loadJson::Instance().userData.hp;
  EXPECT_EQ(page().playerData->currentHp, static_cast<float>(hp));
  EXPECT_EQ(page().playerData->hp, hp);
  EXPECT_EQ(page().playerData->startTime, 0);
  EXPECT_TRUE(page().checkwin);
  EXPECT_EQ(page().three, 0);
  EXPECT_EQ(page().level, 0);
  // Re-rolled from the map's pool at full health.
  const EnemyData& m = page().enemyList[0];
  // The staged name shows whether the list was replaced, since the fight was begun with a monster
  // called this.
  EXPECT_NE(m.enemyName, "石像");
  EXPECT_EQ(m.enemyBlood, m.enemyFullBlood);
}

TEST_F(battleResolutionTest, DeathMarksTheCharacterFallenAndStopsTheLoopUntilRevival) {
  const PersonData person = createCharacter("battle-death", "青玄");
  open(person);
  fall();
  // An arbitrary round number, read back at the end to show that neither death nor revival resets
  // it.
  page().i = 9;
  engine().random().seed(seedWhere([](engine::Random& r) { return fallDraw(r, false); }));
  engine().step(0.02f);
  EXPECT_TRUE(page().dieCheck);
  EXPECT_FALSE(page().checkwin);
  EXPECT_EQ(page().three, 0);
  EXPECT_EQ(log(), "");
  EXPECT_EQ(loadJson::Instance().userData.registerFinish, "0");
  ASSERT_TRUE(active(kDeathDialog));
  EXPECT_EQ(text(kDeathDialog), kDeath);
  // The local flag changes within the frame, but the server's copy can be compared only once the
  // pending requests have settled.
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(gameInfo().user.registerFinish, "0");

  // Twelve seconds is longer than four ticks of 2 s and a little, so a loop still running would
  // have logged cave lines and started a new battle.
  run(12);
  EXPECT_EQ(log(), "");
  EXPECT_EQ(page().three, 0);

  // Level and log get recognisable values because revival must heal the character and close the
  // dialog without touching either.
  page().level = 3;
  page().Battle->setText("留");
  page().dieRefresh();
  EXPECT_FALSE(page().dieCheck);
  EXPECT_TRUE(page().checkwin);
  EXPECT_FALSE(active(kDeathDialog));
  EXPECT_EQ(page().playerData->currentHp, static_cast<float>(person.hp));
  EXPECT_EQ(log(), "留");
  EXPECT_EQ(page().level, 3);
  EXPECT_EQ(page().i, 9);
}

TEST_F(battleResolutionTest, AfterTheDialogsWayOutTheNextFallIsNotRolledAgain) {
  open(character());
  fall();
  engine().random().seed(seedWhere([](engine::Random& r) { return fallDraw(r, false); }));
  engine().step(0.02f);
  ASSERT_TRUE(page().dieCheck);
  tooltip::Instance().jump();
  EXPECT_FALSE(page().dieCheck);
  EXPECT_TRUE(active("Canvas/登入"));

  open(character());
  // Leaving through the dialog clears dieCheck but not checkwin, and opening the page again does
  // not restore it. That leftover false is what keeps the next fall from being rolled.
  EXPECT_FALSE(page().checkwin);
  fall();
  // Any seed would do here, as long as the same one builds the fresh source compared below.
  engine().random().seed(5);
  engine().step(kFrame);
  // No draw was made: the source gives what it would have given first.
  EXPECT_EQ(engine().random().range(0, 1000), engine::Random(5).range(0, 1000));
  EXPECT_FALSE(page().dieCheck);
  EXPECT_FALSE(active(kDeathDialog));
  EXPECT_EQ(log(), "");
  ticks(4);
  // The cave rest runs to its end without the escape line, as that line belongs to the roll that
  // was skipped.
  EXPECT_EQ(log(), kCave + kCave + kCave + kCave + kRecovered);
  EXPECT_TRUE(page().checkwin);
}

TEST_F(battleResolutionTest, TheVictoryLineShowsTheTimeOfDayOnATwelveHourClock) {
  struct Case {
    int hour, minute, second;
    const char* shown;
  };
  // Midnight and noon both show as 12, and hours from 13 lose twelve: 13:07:59 becomes 01:07:59.
  // Hours below ten keep their leading zero.
  const Case cases[] = {
      {0, 5, 9, "12:05:09"},   {9, 30, 0, "09:30:00"},   {12, 0, 1, "12:00:01"},
      {13, 7, 59, "01:07:59"}, {23, 59, 59, "11:59:59"},
  };
  open(character());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    std::tm local{};
    local.tm_year = 126;
    local.tm_mon = 5;
    local.tm_mday = 1;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    local.tm_sec = c.second;
    // Lets mktime work out daylight saving itself. The fields are read as local time, so the
    // expected text holds in whatever zone the test runs.
    local.tm_isdst = -1;
    const auto at = std::chrono::system_clock::from_time_t(std::mktime(&local));
    engine().wallClock().setSource([at] { return at; });
    win();
    page().checkwin = true;
    // Keeps a loot line out of the log, which is compared as a whole.
    loadJson::Instance().dropRate = 0;
    engine().step(0.02f);
    EXPECT_EQ(log(),
              std::string(c.shown) +
                  "<color=green><size=15> 经过一番大战,你将遇到的敌人都消灭了</size></color>\n");
  }
  engine().wallClock().setSource({});
}

TEST_F(battleResolutionTest, AnItemDropsWhenTheDropRateAndLuckExceedTheRoll) {
  // An item drops when dropRate plus lucky / 100, rounded half to even, is strictly above the
  // roll. With a rate of 30, luck 150 gives 1.5, rounded to 2, so 32 beats 31 but not 32. Luck 50
  // gives 0.5, rounded to 0, so 30 does not beat 30. Luck -150 gives -2, so 28 beats 27 but not
  // 28.
  struct Case {
    int lucky, roll;
    bool drops;
  };
  // Luck counts a hundredth, halves going to the even neighbour.
  const Case cases[] = {
      {150, 31, true}, {150, 32, false}, {0, 29, true},    {0, 30, false},    {50, 30, false},
      {250, 31, true}, {249, 31, true},  {-150, 27, true}, {-150, 28, false}, {-50, 29, true},
  };
  open(character());
  loadJson& data = loadJson::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lucky) + " with f " + std::to_string(c.roll));
    win();
    // Set again for each case because resolving the win turns it off, as the last check of the
    // loop confirms.
    page().checkwin = true;
    page().equipItem.lucky = c.lucky;
    data.dropRate = 30;
    const std::size_t before = data.baseData.InventoryitemList.size();
    // The seed is chosen on the assumption that the drop roll is the first draw the step makes; a
    // draw added before it would break these cases.
    engine().random().seed(
        seedWhere([&c](engine::Random& r) { return r.range(1, 101) == c.roll; }));
    engine().step(0.02f);
    EXPECT_EQ(data.baseData.InventoryitemList.size(), before + (c.drops ? 1 : 0));
    EXPECT_EQ(log().find("你随手一抓，") != std::string::npos, c.drops);
    EXPECT_FALSE(page().checkwin);
  }
}

TEST_F(battleResolutionTest, FoundItemsReachTheServerAndTheSaveFileAtOnce) {
  const PersonData person = createCharacter("battle-loot", "青玄");
  open(person);
  loadJson& data = loadJson::Instance();
  std::vector<std::string> names;
  // Deep floors give the largest bonuses the server accepts.
  for (int floor : {0, 5, 19, 20, 20, 20}) {
    win();
    page().checkwin = true;
    page().level = floor;
    // High enough for each win to yield an item without choosing a seed.
    data.dropRate = 101;
    engine().step(0.02f);
    ASSERT_EQ(data.baseData.InventoryitemList.size(), names.size() + 1);
    const itemData& found = data.baseData.InventoryitemList.back();
    names.push_back(found.name);
    // The level counts from 0 while the name counts from 1, so level 5 must give 第6层 at the very
    // start of the name.
    EXPECT_EQ(found.name.rfind("新手试练第" + std::to_string(floor + 1) + "层\n", 0), 0u)
        << found.name;
    EXPECT_EQ(found.userId, person.userId);
    // Read before the requests settle, so the file must have been written in the same step as the
    // find.
    const std::optional<BaseData> file = saved();
    ASSERT_TRUE(file);
    ASSERT_EQ(file->InventoryitemList.size(), names.size());
    EXPECT_EQ(file->InventoryitemList.back().name, found.name);
    EXPECT_EQ(file->InventoryitemList.back().lucky, found.lucky);
  }
  ASSERT_TRUE(settleAll());
  // The posts go out side by side, so the server may have stored them in another order.
  const auto byContent = [](std::vector<itemData> items) {
    // The name comes first and carries the floor; itemId and lucky then separate items found on
    // the same floor.
    std::sort(items.begin(), items.end(), [](const itemData& a, const itemData& b) {
      return std::tie(a.name, a.itemId, a.lucky) < std::tie(b.name, b.itemId, b.lucky);
    });
    return items;
  };
  const auto owned = byContent(post<ResultItemData>("/system/my/searchItemById", person).data);
  const auto found = byContent(data.baseData.InventoryitemList);
  ASSERT_EQ(owned.size(), names.size());
  for (std::size_t k = 0; k < owned.size(); ++k) {
    const itemData& local = found[k];
    EXPECT_EQ(owned[k].name, local.name);
    EXPECT_EQ(owned[k].itemId, local.itemId);
    EXPECT_EQ(owned[k].type, local.type);
    // Only equipment keeps its roll's luck; pills and materials keep their template's none.
    EXPECT_EQ(owned[k].lucky, local.itemId.starts_with("3") ? local.lucky : 0) << local.name;
    EXPECT_EQ(owned[k].hp, local.hp);
    EXPECT_EQ(owned[k].ac, local.ac);
    EXPECT_EQ(owned[k].mac, local.mac);
    EXPECT_EQ(owned[k].dc1, local.dc1);
    EXPECT_EQ(owned[k].dc2, local.dc2);
    EXPECT_EQ(owned[k].mc1, local.mc1);
    EXPECT_EQ(owned[k].mc2, local.mc2);
    EXPECT_EQ(owned[k].equip, "0");
  }
}

TEST_F(battleResolutionTest, AMapWithoutLootDropsNothing) {
  open(character());
  loadJson& data = loadJson::Instance();
  data.singleMapitem.clear();
  // The roll would succeed at this rate, so only the empty loot list can prevent a drop.
  data.dropRate = 101;
  win();
  page().checkwin = true;
  engine().step(0.02f);
  EXPECT_TRUE(data.baseData.InventoryitemList.empty());
  EXPECT_EQ(log().find("你随手一抓，"), std::string::npos);
}

TEST_F(battleResolutionTest, TheFourthPauseTickStartsTheNextBattleOnTheNextFloor) {
  // Here `recorded` is the floor already on record for the map, `record` the one expected
  // afterwards, and an empty optional means no record. `shown` is the expected floor label.
  struct Case {
    int mapIndex;
    int from;
    bool autoAdvance;
    std::optional<int> recorded;
    int to;
    const char* shown;
    std::optional<int> record;
  };
  // From 19 the floor rises to 20 and is recorded, but from 20 it stays and the label says so.
  // Without autoAdvance nothing moves. A record only grows: reaching 4 leaves 9 standing, while
  // reaching 9 replaces 2. Map 1 goes on to 40, and map 8 does not advance even with the flag on.
  const Case cases[] = {
      {0, 19, true, std::nullopt, 20, "20", 20},
      {0, 20, true, std::nullopt, 20, "已经到达最底层", std::nullopt},
      {0, 5, false, std::nullopt, 5, "0", std::nullopt},
      {0, 3, true, 9, 4, "4", 9},
      {0, 8, true, 2, 9, "9", 9},
      {1, 39, true, std::nullopt, 40, "40", 40},
      {8, 7, true, std::nullopt, 7, "0", std::nullopt},
  };
  open(character());
  loadJson& data = loadJson::Instance();
  for (const Case& c : cases) {
    const mapData map = data.maps[static_cast<std::size_t>(c.mapIndex)];
    SCOPED_TRACE(map.name + " from floor " + std::to_string(c.from));
    data.setUserDataMap(map);
    data.baseData.mapLevelList.clear();
    if (c.recorded) {
      mapData record;
      record.mapID = map.mapID;
      record.level = *c.recorded;
      data.baseData.mapLevelList.push_back(record);
    }
    data.dropRate = 0;
    page().level = c.from;
    page().autoFlag = c.autoAdvance;
    // A marker: cases that neither advance nor hit the bottom must leave it as it is.
    page().mapLevel->setText("0");
    page().i = 6;
    win();
    page().checkwin = true;
    // Removed for each case, so that finding the file later proves this case saved it.
    std::filesystem::remove(savePath());

    // The win is resolved on the first of these frames, which also counts towards the first tick.
    ticks(3);
    EXPECT_EQ(page().three, 3);
    EXPECT_EQ(page().i, 6);
    EXPECT_EQ(page().level, c.from);
    // Skips the victory line, whose clock time varies from run to run.
    EXPECT_EQ(log().substr(log().find('\n') + 1), kSearching + kSearching + kSearching);
    ticks(1);
    EXPECT_EQ(page().i, 0);
    EXPECT_EQ(page().three, 0);
    EXPECT_EQ(log(), "");
    EXPECT_TRUE(page().checkwin);
    EXPECT_FALSE(page().end);
    EXPECT_EQ(page().level, c.to);
    EXPECT_EQ(text(kMapLevel), c.shown);
    const auto& records = data.baseData.mapLevelList;
    if (c.record) {
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0].mapID, map.mapID);
      EXPECT_EQ(records[0].level, *c.record);
      const std::optional<BaseData> file = saved();
      ASSERT_TRUE(file);
      ASSERT_EQ(file->mapLevelList.size(), 1u);
      EXPECT_EQ(file->mapLevelList[0].level, *c.record);
    } else {
      EXPECT_EQ(records.size(), c.recorded ? 1u : 0u);
      EXPECT_FALSE(std::filesystem::exists(savePath()));
    }
    // The next battle: the fighter healed, the monsters rolled anew on the floor.
    EXPECT_EQ(page().playerData->currentHp, static_cast<float>(data.userData.hp));
    ASSERT_EQ(page().enemyList.size(), 1u);
    // win() staged a monster with 0 blood, so anything above that comes from a new roll.
    EXPECT_GT(page().enemyList[0].enemyBlood, 0);
  }
}

TEST_F(battleResolutionTest, TheLogStaysBoundedOverAnHourOfGameTime) {
  open(character());
  // Neither side can hurt the other: the battle never ends and only the log grows.
  stage(fighter(30, 0, 0, 40, 40), {monster("石像", 40, 3, 3, 0, 1.0f)});
  // An hour of frames of a tenth of a second, run as the frame step runs them.
  engine().step(0.1f);
  // 36000 frames of 0.1 s make 3600 s. Calling the page's methods directly avoids stepping the
  // whole engine for each frame.
  for (int frame = 0; frame < 36000; ++frame) {
    page().playAttackFunc();
    page().enemyAttackFunc();
    page().updateUI();
    page().checkFinish();
  }
  const std::string shown = log();
  const auto lines = static_cast<std::size_t>(std::count(shown.begin(), shown.end(), '\n'));
  EXPECT_EQ(lines, attackControl::maxLogLines);
  EXPECT_LT(shown.size(), attackControl::maxLogLines * 160);
  // One strike a second gives the monster at most about 3600 rounds in the hour, so passing 4000
  // needs the fighter's strikes too.
  EXPECT_GT(page().i, 4000);
  // The view shows the bottom of a content sized to every line kept.
  EXPECT_EQ(static_cast<float>(page().scrollrect->verticalNormalizedPosition), 0);
  EXPECT_GE(object(kLog).size().y, static_cast<float>(lines) * 24 * 1.2f);
  // The newest line is kept.
  EXPECT_EQ(shown.rfind("第" + std::to_string(page().i - 1) + "回合"), shown.rfind("第"));
}

}  // namespace
