/*
 * Checks where the battle log sits on the page. Its top hangs one gap under the last monster card,
 * and its bottom stops at a fixed height, or one gap above the loot notice while that shows. Both
 * tests open the page through battleScene, change what is on show and step a frame before they
 * measure.
 */
#include "adventure/battleColumn.h"

#include <string>

#include <gtest/gtest.h>

#include "adventure/battleScene.h"
#include "data/loadJson.h"
#include "data/mapData.h"

namespace {

class battleColumnTest : public battleScene {
 protected:
  static constexpr std::string_view kLogView = "Canvas/历练/日志";
  static constexpr std::string_view kNotice = "Canvas/历练/掉落";
  static constexpr float kGap = 16;
  static constexpr float kBottom = 1240;

  float logTop() { return object(kLogView).position().y; }
  float logBottom() { return logTop() + object(kLogView).size().y; }
  // Needs at least one card, as an empty panel has no last child. Y grows downwards, so position
  // plus size is the lower edge.
  float lastCardBottom() {
    engine::GameObject& panel = object(kEnemyPanel);
    const engine::GameObject* last = panel.child(panel.childCount() - 1);
    return last->position().y + last->size().y;
  }
};

TEST_F(battleColumnTest, TheLogStartsUnderTheLastCardWhateverTheNumberOfMonsters) {
  loadJson& data = loadJson::Instance();
  for (const int mapIndex : {0, 2, 5}) {
    const mapData map = data.maps[static_cast<std::size_t>(mapIndex)];
    SCOPED_TRACE(map.name + " with " + std::to_string(map.MonsterCount) + " monsters");
    data.baseData.md = map;
    open(character());
    engine().step(0.02f);
    ASSERT_EQ(object(kEnemyPanel).childCount(), static_cast<std::size_t>(map.MonsterCount));
    EXPECT_EQ(logTop(), lastCardBottom() + kGap);
    EXPECT_EQ(logBottom(), kBottom);
    // Leaves the battle page so that the next map is entered by a fresh jump.
    uiControl::Instance().jumpPage("主页");
    engine().step(0.02f);
  }
}

TEST_F(battleColumnTest, TheLogMakesWayForTheLootNoticeWhileItShows) {
  open(character());
  object(kNotice).setActive(true);
  engine().step(0.02f);
  EXPECT_EQ(logBottom(), object(kNotice).position().y - kGap);
  object(kNotice).setActive(false);
  engine().step(0.02f);
  EXPECT_EQ(logBottom(), kBottom);
}

}  // namespace
