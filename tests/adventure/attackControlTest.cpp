/*
 * Tests the battle page's controller: the bonuses of worn items, the making of monsters, the
 * strikes of both sides, the floor buttons and what happens when the page is left, reopened or not
 * yet there. Random results are checked by seeding the engine's generator and repeating the draws
 * on a second engine::Random with the same seed, so the order of the draws is itself under test.
 * Strike tests stage hand-made fighters, set an attack timer just short of its interval and step
 * one 0.02 s frame, which puts the strike in a known frame. The outcome is then read from the
 * controller's fields, the log and the widgets.
 */
#include "adventure/attackControl.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "adventure/battleScene.h"
#include "api/Result.h"
#include "api/ResultItemData.h"
#include "api/apiControl.h"
#include "data/MonsterData.h"
#include "data/itemData.h"
#include "data/loadJson.h"
#include "platform/Random.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Text.h"
#include "platform/widgets/Toggle.h"
#include "ui/tooltip.h"

namespace {

using attackControlTest = battleScene;

// The log is compared as a whole string, so colour tags, spaces and the line break have to match
// exactly. The monster's line differs in its spacing: two spaces after the turn and before the
// damage tag, and one after the number.
std::string playerLine(int turn, const std::string& name, int damage) {
  return "第" + std::to_string(turn) + "回合: <color=green>你</color>攻击了<color=red>" + name +
         "</color>，造成<color=green>" + std::to_string(damage) + "</color>点伤害\n";
}

std::string monsterLine(int turn, const std::string& name, int damage) {
  return "第" + std::to_string(turn) + "回合:  <color=red>" + name +
         "</color>攻击了<color=green>你</color>，造成  <color=red>" + std::to_string(damage) +
         " </color>点伤害\n";
}

// The id must be that of a loaded template, because the search result is dereferenced directly.
// The reference points into loadJson's own list, so callers copy the item before changing it.
const itemData& pattern(const std::string& itemId) {
  const auto& items = loadJson::Instance().items;
  return *std::find_if(items.begin(), items.end(),
                       [&](const itemData& item) { return item.itemId == itemId; });
}

// One monster's draws in the order the battle makes them: the template, the floor bonuses b, c
// and d (below bound, the floor + 1), then the attack interval.
struct MonsterDraws {
  // Refers into the pool given to drawMonster, so the pool has to stay unchanged while the draws
  // are in use.
  const MonsterData& t;
  int b;
  int c;
  int d;
  float rate;
};
// Integer ranges leave out their upper end: the pool's size gives a valid index, and a bound of 8
// gives bonuses from 0 to 7. Each draw is a statement of its own to keep the sequence fixed;
// swapping two of them would shift every value after them away from the battle's. The pool must
// not be empty.
MonsterDraws drawMonster(engine::Random& replay, const std::vector<MonsterData>& pool, int bound) {
  const MonsterData& t = pool[replay.range(0, static_cast<int>(pool.size()))];
  const int b = replay.range(0, bound);
  const int c = replay.range(0, bound);
  const int d = replay.range(0, bound);
  return {t, b, c, d, replay.range(1.0f, 5.0f)};
}

TEST_F(attackControlTest, TheFighterCarriesTheBonusOfEveryEquippedItem) {
  PersonData person = createCharacter("battle-bonus", "青玄");
  for (const char* itemId : {"30201", "30401", "30101"}) {
    itemData item = pattern(itemId);
    item.lucky = 40;
    ASSERT_EQ(post<Result>("/system/my/insertItem", item).code, 200);
  }
  const auto owned = post<ResultItemData>("/system/my/searchItemById", person).data;
  ASSERT_EQ(owned.size(), 3u);
  // Picks the first two by position, which relies on the server listing the items in the order
  // they were inserted: robe, helmet, sword.
  for (std::size_t k : {0u, 1u}) {
    itemData equipped = owned[k];
    equipped.equip = "1";
    ASSERT_EQ(post<Result>("/system/my/updateItem", equipped).code, 200);
  }
  object(kLoading).setActive(false);
  open(person);

  const PersonData& fighter = *page().playerData;
  // The robe (hp 10, ac 1) and the helmet (hp 4, ac 1) count; the sword stays in the bag.
  EXPECT_EQ(fighter.hp, person.hp + 14);
  EXPECT_EQ(fighter.currentHp, static_cast<float>(person.hp + 14));
  EXPECT_EQ(fighter.ac, person.ac + 2);
  EXPECT_EQ(fighter.dc1, person.dc1);
  EXPECT_EQ(fighter.dc2, person.dc2);
  EXPECT_EQ(fighter.mac, person.mac);
  EXPECT_EQ(fighter.stopTime, 3);
  // Luck is summed over the worn items only: 40 + 40, without the 40 of the sword.
  EXPECT_EQ(page().equipItem.lucky, 80);
  EXPECT_EQ(page().itemDatas.size(), 3u);
  EXPECT_EQ(page().playerList.size(), 1u);
  EXPECT_FALSE(active(kLoading));
  EXPECT_EQ(text("Canvas/历练/map"), "新手试练");
  EXPECT_EQ(text(kMapLevel), "0");

  engine().step(0.02f);
  engine::GameObject& card = object(std::string(kPlayerPanel) + "/player");
  EXPECT_EQ(card.child(1)->getComponent<engine::Text>()->text(), "青玄");
  const std::string full = std::to_string(person.hp + 14);
  EXPECT_EQ(card.child(3)->child(2)->getComponent<engine::Text>()->text(), full + "/" + full);
  EXPECT_FLOAT_EQ(card.child(3)->getComponent<engine::Slider>()->value(), 1);
  // One 0.02 s frame of the 3 s attack interval fills the bar to 0.02 / 3, about 0.0067.
  EXPECT_NEAR(card.child(5)->getComponent<engine::Slider>()->value(), 0.02f / 3, 1e-5f);
  // The fast-attacker mark stays as the template has it on the character's card.
  EXPECT_FALSE(card.child(6)->activeSelf());
}

// The battle page over the server whose answers a test can hold back.
class attackControlHeldTest : public GameScene {
 protected:
  attackControlHeldTest() : GameScene(Clock::test) {}
};

// The page is opened twice while no answer can arrive, so a bonus added per opening would show up
// as person.hp + 2 * worn.hp. The expected health has worn.hp in it once, and the luck stays at 40
// instead of 80.
TEST_F(attackControlHeldTest, LeavingAndComingBackBeforeTheItemsAnswerCountsTheEquipmentOnce) {
  constexpr std::string_view kPlayerHealth = "Canvas/历练/playerPanel/player/血条/数值";
  const PersonData person = createCharacter("battle-revisit", "青玄");
  itemData robe = pattern("30201");
  robe.lucky = 40;
  ASSERT_EQ(post<Result>("/system/my/insertItem", robe).code, 200);
  itemData worn = post<ResultItemData>("/system/my/searchItemById", person).data.at(0);
  worn.equip = "1";
  ASSERT_EQ(post<Result>("/system/my/updateItem", worn).code, 200);
  loadJson::Instance().userData = person;
  engine().step(0.02f);
  {
    // The gate is held for this block only. It has to be released before settleAll, which waits
    // for the very answers it holds back.
    std::lock_guard held(replyGate);
    uiControl::Instance().jumpPage("历练");
    engine().step(0.02f);
    tap("Canvas/历练/返回");
    engine().step(0.02f);
    tap("Canvas/主页/底栏/历练");
    engine().step(0.02f);
  }
  ASSERT_TRUE(settleAll());
  engine().step(0.02f);

  attackControl& battle = *object("Canvas/历练").getComponent<attackControl>();
  const int full = person.hp + worn.hp;
  EXPECT_EQ(battle.playerData->hp, full);
  EXPECT_EQ(battle.equipItem.hp, worn.hp);
  EXPECT_EQ(battle.equipItem.lucky, 40);
  EXPECT_EQ(battle.equipItem.ac, worn.ac);
  EXPECT_EQ(text(kPlayerHealth), std::to_string(full) + "/" + std::to_string(full));
  EXPECT_FALSE(active("Canvas/通用信息组件/Loading"));
}

TEST_F(attackControlTest, AFailedItemQueryLoadsNoBattleButUnblocksThePage) {
  expectLogError("/system/my/searchItemById failed: no reply");
  expectLogError("attackControl: the item query failed: 无法连接服务器");
  // Only the item query is redirected, to a local port where no server is expected to answer; the
  // character is still created on the real server. The query thus fails on the connection, and the
  // two errors announced above are the ones it logs.
  apiControl::Instance().searchItemById.uri = "http://127.0.0.1:1/system/my/searchItemById";
  loadJson::Instance().userData = character();
  engine().step(0.02f);
  uiControl::Instance().jumpPage("历练");
  EXPECT_TRUE(active(kLoading));
  ASSERT_TRUE(settleAll());
  EXPECT_FALSE(active(kLoading));
  // Hiding the loading cover must not be mistaken for a loaded battle: the start flag stays false
  // after the failure.
  EXPECT_FALSE(page().startFlag);
}

TEST_F(attackControlTest, TheFirstGroupAndTheReRollFollowTheirDrawsInOrder) {
  loadJson& data = loadJson::Instance();
  const mapData valley = data.maps[2];
  ASSERT_EQ(valley.MonsterCount, 2);
  // Map and record have to be in place before the page opens, since the floor is taken from them
  // then. Recorded floor 7 makes the bonus bound 8.
  data.baseData.md = valley;
  mapData record;
  record.mapID = valley.mapID;
  record.level = 7;
  data.baseData.mapLevelList = {record};
  constexpr std::uint32_t kSeed = 4242;
  // Seeded right before opening, so that the group's draws are the first ones taken from this
  // seed; any other draw in between would put the replay out of step.
  engine().random().seed(kSeed);
  open(character());

  ASSERT_EQ(page().level, 7);
  const std::vector<MonsterData>& pool = data.singleMapMonster;
  ASSERT_EQ(pool.size(), 5u);
  engine::Random replay(kSeed);
  ASSERT_EQ(page().enemyList.size(), 2u);
  for (const EnemyData& m : page().enemyList) {
    const auto [t, b, c, d, rate] = drawMonster(replay, pool, 8);
    EXPECT_EQ(m.enemyName, t.Name);
    // At loading, b raises the health, c both minimums and d both maximums. With b = 3, c = 2 and
    // d = 5, a template of 40 health and attack 4 - 6 becomes 43 health and attack 6 - 11.
    EXPECT_EQ(m.enemyBlood, static_cast<float>(t.Hp + b));
    EXPECT_EQ(m.enemyFullBlood, static_cast<float>(t.Hp + b));
    EXPECT_EQ(m.enemyAttackMin, t.DCMin + c);
    EXPECT_EQ(m.enemyAttackMax, t.DCMax + d);
    EXPECT_EQ(m.enemyMagicMin, t.MCMin + c);
    EXPECT_EQ(m.enemyMagicMax, t.MCMax + d);
    EXPECT_EQ(m.AC, t.AC);
    EXPECT_EQ(m.MAC, t.MAC);
    EXPECT_EQ(m.enemyAttackRate, rate);
    EXPECT_EQ(m.enemyAttackTime, 0);
    EXPECT_EQ(m.enemyNameText->text(), t.Name);
  }

  engine().random().seed(kSeed + 1);
  page().clearDataFordie();
  replay.seed(kSeed + 1);
  for (const EnemyData& m : page().enemyList) {
    const auto [t, b, c, d, rate] = drawMonster(replay, pool, 8);
    EXPECT_EQ(m.enemyName, t.Name);
    EXPECT_EQ(m.enemyNameText->text(), t.Name);
    // The re-roll makes the same draws but uses them differently: b counts twice, c raises both
    // ends of the attack, d both ends of the magic, and the two defences double. With b = 3, c = 2
    // and d = 5, the template of 40 health and attack 4 - 6 now becomes 46 health and attack 6 -
    // 8.
    EXPECT_EQ(m.enemyBlood, static_cast<float>(t.Hp + 2 * b));
    EXPECT_EQ(m.enemyAttackMin, t.DCMin + c);
    EXPECT_EQ(m.enemyAttackMax, t.DCMax + c);
    EXPECT_EQ(m.enemyMagicMin, t.MCMin + d);
    EXPECT_EQ(m.enemyMagicMax, t.MCMax + d);
    EXPECT_EQ(m.AC, 2 * t.AC);
    EXPECT_EQ(m.MAC, 2 * t.MAC);
    EXPECT_EQ(m.enemyAttackRate, rate);
  }
  // The re-roll keeps the cards: one per monster, named in creation order.
  engine().step(0.02f);
  EXPECT_EQ(object(kEnemyPanel).childCount(), 2u);
  EXPECT_EQ(text(std::string(kEnemyPanel) + "/enemy2"), page().enemyList[1].enemyName);
}

TEST_F(attackControlTest, TheCharactersStrikeIsTheRollLessTheMonstersDefence) {
  struct Case {
    int dc1, dc2, ac;
  };
  // Equal ends fix the roll: 12 - 11 gives 1, 10 - 11 is raised to 0, and 15 - 0 gives 15. The
  // last two cases leave the roll open, to 0 or 1 and to 1 - 7 damage.
  const Case cases[] = {{12, 12, 11}, {10, 10, 11}, {15, 15, 0}, {10, 12, 11}, {3, 9, 2}};
  open(character());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dc1) + ".." + std::to_string(c.dc2) + " vs AC " +
                 std::to_string(c.ac));
    stage(fighter(30, c.dc1, c.dc2, 0, 0), {monster("灰毛狼", 40, 1, 1, c.ac)});
    page().Battle->setText("");
    page().i = 0;
    // 2.99 s plus the 0.02 s frame passes the 3 s interval, so exactly this step strikes. The
    // timer then restarts from 0 and does not carry over the extra 0.01 s.
    page().playerData->startTime = 2.99f;
    engine().random().seed(7);
    engine().step(0.02f);
    // The + 1 makes dc2 itself a possible roll. A fresh generator with seed 7 repeats the strike's
    // roll because that is the first draw after seeding.
    const int damage = std::max(0, engine::Random(7).range(c.dc1, c.dc2 + 1) - c.ac);
    EXPECT_EQ(page().enemyList[0].enemyBlood, 40.0f - static_cast<float>(damage));
    EXPECT_EQ(log(), playerLine(0, "灰毛狼", damage));
    EXPECT_EQ(page().playerData->startTime, 0);
  }
}

TEST_F(attackControlTest, TheCharacterStrikesEveryThreeSeconds) {
  open(character());
  // Rolls of 10 - 12 against a defence of 11 do 0 or 1 damage, so two strikes leave at least 998
  // of the 1000 health.
  stage(fighter(30, 10, 12, 0, 0), {monster("灰毛狼", 1000, 1, 1, 11)});
  page().Battle->setText("");
  run(2.9f);
  EXPECT_EQ(log(), "");
  run(0.2f);
  const std::string first = log();
  EXPECT_NE(first, "");
  // Blocked strikes log a damage of 0, the others 1.
  EXPECT_TRUE(first.find("造成<color=green>0</color>") != std::string::npos ||
              first.find("造成<color=green>1</color>") != std::string::npos);
  // The timer restarted at the first strike, shortly after 3 s. At 5.9 s in total the second one
  // is still to come, and at 6.1 s it has fallen.
  run(2.8f);
  EXPECT_EQ(log(), first);
  run(0.2f);
  EXPECT_GT(log().size(), first.size());
  EXPECT_GE(page().enemyList[0].enemyBlood, 998);
}

TEST_F(attackControlTest, AMonstersStrikeIsItsRollLessHalfTheDefenceHalvedTowardZero) {
  struct Case {
    int min, max, magicMin, magicMax, ac, mac, damage;
  };
  // The defence is halved by integer division, which drops the fraction: 8 - 5 / 2 is 6, 8 - 20 /
  // 2 is raised to 0, and 8 - (-3) / 2 is 9 because -3 / 2 is -1. Monsters with magic alone are
  // measured against mac: 9 - 7 / 2 is 6, and 9 - (-5) / 2 is 11 whatever the ac of 40. A damage
  // of -1 marks the case whose roll, from -2 to 3, has to be replayed.
  const Case cases[] = {
      {8, 8, 0, 0, 5, 0, 6}, {8, 8, 0, 0, 20, 0, 0},   {8, 8, 0, 0, -3, 0, 9},
      {0, 0, 9, 9, 0, 7, 6}, {0, 0, 9, 9, 40, -5, 11}, {-2, 3, 0, 0, 0, 0, -1},
  };
  open(character());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " / " +
                 std::to_string(c.magicMin) + ".." + std::to_string(c.magicMax));
    stage(fighter(30, 1, 1, c.ac, c.mac),
          {monster("穷奇", 40, c.min, c.max, 0, 1.0f, c.magicMin, c.magicMax)});
    page().Battle->setText("");
    page().i = 0;
    // With an interval of 1 s, the 0.02 s frame carries the timer past it and brings one strike.
    page().enemyList[0].enemyAttackTime = 0.99f;
    engine().random().seed(11);
    engine().step(0.02f);
    const int damage = c.damage >= 0
                           ? c.damage
                           : std::max(0, engine::Random(11).range(c.min, c.max + 1) - c.ac / 2);
    EXPECT_EQ(page().playerData->currentHp, 30.0f - static_cast<float>(damage));
    EXPECT_EQ(log(), monsterLine(0, "穷奇", damage));
    EXPECT_EQ(page().enemyList[0].enemyAttackTime, 0);
  }
}

TEST_F(attackControlTest, TheTurnNumberCountsBothSidesAndTheCharacterStrikesFirst) {
  open(character());
  EnemyData wolf = monster("灰毛狼", 40, 3, 3, 0, 2.0f);
  wolf.enemyAttackTime = 1.99f;
  stage(fighter(30, 5, 5, 0, 0), {wolf});
  page().Battle->setText("");
  // Both timers run out in the same frame. The character's line takes turn 4 and the monster's
  // turn 5, which leaves the counter at 6.
  page().i = 4;
  page().playerData->startTime = 2.99f;
  engine().step(0.02f);
  EXPECT_EQ(log(), playerLine(4, "灰毛狼", 5) + monsterLine(5, "灰毛狼", 3));
  EXPECT_EQ(page().i, 6);
}

TEST_F(attackControlTest, TheCharacterStrikesTheFirstLivingMonsterAndTheFallenStrikeNoMore) {
  open(character());
  EnemyData hare = monster("野兔精", 2, 4, 4, 0, 1.0f);
  // Would be due in the same frame as the character's strike, so only its death can keep the hare
  // from striking.
  hare.enemyAttackTime = 0.99f;
  stage(fighter(30, 5, 5, 0, 0), {hare, monster("山鸡妖", 50, 1, 1, 0)});
  page().Battle->setText("");
  page().i = 0;
  page().playerData->startTime = 2.99f;
  engine().step(0.02f);
  // The hare fell to the strike in this frame, so it did not strike back.
  EXPECT_EQ(log(), playerLine(0, "野兔精", 5));
  // The log shows the full 5 points although the hare had only 2 health left; the health itself
  // stops at 0.
  EXPECT_EQ(page().enemyList[0].enemyBlood, 0);
  EXPECT_EQ(page().playerData->currentHp, 30);
  page().playerData->startTime = 2.99f;
  engine().step(0.02f);
  EXPECT_EQ(page().enemyList[1].enemyBlood, 45);
  page().playerData->startTime = 2.99f;
  engine().step(0.02f);
  EXPECT_EQ(page().enemyList[1].enemyBlood, 40);
  EXPECT_EQ(page().enemyList[0].enemyBlood, 0);
}

TEST_F(attackControlTest, AMonsterAttackingFasterThanEveryOneAndAHalfSecondsIsMarked) {
  struct Case {
    float from, to;
    bool marked;
  };
  // Map 1 at floor 0: three templates, each bonus draw from 0 to 0.
  const Case cases[] = {{1.19f, 1.21f, true}, {1.5f, 1.51f, false}, {4.0f, 5.0f, false}};
  open(character());
  const std::vector<MonsterData>& pool = loadJson::Instance().singleMapMonster;
  for (bool reroll : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.from) + (reroll ? " re-rolled" : " loaded"));
      // Searches for a seed whose first monster gets an interval inside the case's bounds. The
      // draws before the interval have to be made as well, with bound 1 for floor 0, or the seed
      // would fit a different draw.
      const std::uint32_t seed = seedWhere([&](engine::Random& r) {
        const float rate = drawMonster(r, pool, 1).rate;
        return rate >= c.from && rate < c.to;
      });
      engine().random().seed(seed);
      if (reroll) {
        page().clearDataFordie();
      } else {
        page().loadInfo();
      }
      // The seed was chosen for the first monster's draws only, so nothing is claimed about later
      // ones.
      const EnemyData& m = page().enemyList.at(0);
      EXPECT_GE(m.enemyAttackRate, c.from);
      EXPECT_LT(m.enemyAttackRate, c.to);
      EXPECT_EQ(m.燃烧本源->gameObject()->activeSelf(), c.marked);
      EXPECT_EQ(m.燃烧本源->text(), "燃烧本源");
      engine().step(0.02f);
    }
  }
}

TEST_F(attackControlTest, FloorButtonsStayWithinTheCharactersMapRecord) {
  struct Case {
    int recorded, from;
    std::vector<const char*> taps;
    int level;
  };
  // The lowest floor is 0 and the highest is one past the recorded one: with 3 recorded, six taps
  // on next from floor 0 stop at 4. Extra taps at either end are ignored, so in the last case prev
  // goes to 0 and the two nexts end at 1.
  const Case cases[] = {
      {0, 0, {"next", "next"}, 1},
      {0, 0, {"prev"}, 0},
      {3, 0, {"next", "next", "next", "next", "next", "next"}, 4},
      {3, 2, {"prev", "prev", "prev"}, 0},
      {0, 1, {"prev", "next", "next"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recorded);
    PersonData person = character();
    person.md.level = c.recorded;
    open(person);
    page().level = c.from;
    for (const char* button : c.taps) {
      tap(std::string("Canvas/历练/层/") + button);
    }
    EXPECT_EQ(page().level, c.level);
    if (!c.taps.empty()) {
      EXPECT_EQ(text(kMapLevel), std::to_string(c.level));
    }
    // Leaves the battle page so that the next case opens it anew with its own record.
    uiControl::Instance().jumpPage("主页");
  }
}

TEST_F(attackControlTest, NoMonstersLeavesTheBarsAloneAndCountsAsAVictory) {
  open(character());
  engine().step(0.02f);
  const std::string shown = page().playerData->bloodText->text();
  page().enemyList.clear();
  // Lowered so that any refresh of the health text would show; the text must stay as it was. The
  // attack timer, set just below its limit, must not move either.
  page().playerData->currentHp = 3;
  page().playerData->startTime = 2.99f;
  engine().step(0.02f);
  EXPECT_EQ(page().playerData->bloodText->text(), shown);
  EXPECT_EQ(page().playerData->startTime, 2.99f);
  EXPECT_NE(log().find("经过一番大战,你将遇到的敌人都消灭了"), std::string::npos);
  EXPECT_FALSE(page().checkwin);
}

TEST_F(attackControlTest, TheReturnButtonLeavesForTheMainPage) {
  open(character());
  tap("Canvas/历练/返回");
  EXPECT_FALSE(active(kPage));
  EXPECT_TRUE(active("Canvas/主页"));
  // Away from the page, a change of the game data no longer reloads the battle.
  page().Battle->setText("留");
  loadJson::Instance().needUpdate();
  EXPECT_EQ(log(), "留");
}

TEST_F(attackControlTest, TheAutoAdvanceSwitchIsReadAtTheFirstStartAndFollowedAfter) {
  auto* toggle = object("Canvas/历练/自动/Toggle").getComponent<engine::Toggle>();
  ASSERT_NE(toggle, nullptr);
  // Switched off without telling listeners, so the flag can only be false because the page reads
  // the toggle when it starts. The setIsOn calls below do notify, and the flag has to follow each
  // of them.
  toggle->setIsOnWithoutNotify(false);
  open(character());
  EXPECT_FALSE(page().autoFlag);
  toggle->setIsOn(true);
  EXPECT_TRUE(page().autoFlag);
  toggle->setIsOn(false);
  EXPECT_FALSE(page().autoFlag);
}

// Revival from the home page's death notice can reach the controller before the battle page
// ever opened; the page must neither destroy itself then nor stay unreachable, and the stand-in
// must not fetch or fill a page it does not have, however late the page opens.
TEST_F(attackControlTest, AControllerMadeBeforeThePageFirstOpenedGivesWayToThePages) {
  // Asking for the instance this early yields a controller other than the one on the page object.
  // The steps below give it time to send a query, which would turn the loading cover back on.
  attackControl& early = attackControl::Instance();
  EXPECT_NE(&early, &page());
  object(kLoading).setActive(false);
  engine().step(0.02f);
  ASSERT_TRUE(settleAll());
  EXPECT_FALSE(active(kLoading));
  open(character());
  engine().step(0.02f);
  EXPECT_TRUE(active(kPage));
  EXPECT_EQ(&attackControl::Instance(), &page());
  // The tooltip's jump has to clear the flag on the page's own controller; had it reached the
  // early one, the flag set here would stay true.
  page().dieCheck = true;
  tooltip::Instance().jump();
  EXPECT_FALSE(page().dieCheck);
}

}  // namespace
