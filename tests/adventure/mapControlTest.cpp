/*
 * Checks the map panel that opens over the battle page: its list of maps, the realm each one asks
 * for, and what choosing one does. A permitted choice stores the map in the player's data, saves
 * it and closes the panel; the battle page loads it at once if open, or else when it next opens. A
 * refused choice changes nothing and shows a message. The shared loadJson data outlives a single
 * visit, so a test that loops must put the map back.
 */
#include "adventure/mapControl.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adventure/battleScene.h"
#include "core/RecordJson.h"
#include "data/BaseData.h"
#include "data/loadJson.h"
#include "platform/Files.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Text.h"

namespace {

class mapControlTest : public battleScene {
 protected:
  static constexpr std::string_view kPanel = "Canvas/地图";
  static constexpr std::string_view kList = "Canvas/地图/面板/视图/列表";
  static constexpr std::string_view kHelp = "Canvas/通用信息组件/问号";

  // Opens the panel from the battle page's map button; its first frame builds the list.
  void openPanel() {
    tap("Canvas/历练/map");
    engine().step(0.02f);
  }
  engine::GameObject& entry(const std::string& mapID) {
    return object(std::string(kList) + "/" + mapID);
  }
  void choose(const std::string& mapID) { entry(mapID).getComponent<engine::Button>()->click(); }
  // A missing save reads as empty text, so comparing before and after also works when nothing has
  // been saved yet.
  std::string savedText() {
    return engine::Files::readText(engine().files().persistentDataPath() + loadJson::saveFileName)
        .value_or("");
  }
};

TEST_F(mapControlTest, ListsEveryMapNumberedInFileOrderWithTheRealmItNeeds) {
  open(character());
  openPanel();
  ASSERT_TRUE(active(kPanel));
  // The battle page stays beneath the panel.
  EXPECT_TRUE(active(kPage));
  const loadJson& data = loadJson::Instance();
  engine::GameObject& list = object(kList);
  ASSERT_EQ(list.childCount(), data.maps.size());
  const std::vector<std::string> realms = {"炼气一阶", "炼气五阶", "筑基一阶",
                                           "金丹一阶", "元婴一阶", "化神一阶",
                                           "炼虚一阶", "合体一阶", "大乘一阶"};
  ASSERT_EQ(data.maps.size(), realms.size());
  for (std::size_t k = 0; k < data.maps.size(); ++k) {
    engine::GameObject& row = *list.child(k);
    EXPECT_EQ(row.name(), std::to_string(data.maps[k].mapID));
    EXPECT_TRUE(row.activeSelf());
    // The number shown is the row's position, while the object is named after the map id: the
    // ninth row shows 9 but is called 1001.
    EXPECT_EQ(row.child(0)->getComponent<engine::Text>()->text(), std::to_string(k + 1));
    EXPECT_EQ(row.child(1)->getComponent<engine::Text>()->text(), data.maps[k].name);
    EXPECT_EQ(row.child(2)->getComponent<engine::Text>()->text(), realms[k]);
  }
  EXPECT_EQ(list.child(8)->name(), "1001");

  tap("Canvas/地图/面板/关闭");
  EXPECT_FALSE(active(kPanel));
  EXPECT_TRUE(active(kPage));
  openPanel();
  // Opening a second time must not add the rows again.
  EXPECT_EQ(object(kList).childCount(), data.maps.size());
}

TEST_F(mapControlTest, AMapOpensOnlyFromTheRealmItNeeds) {
  struct Case {
    int level;
    bool enters;
  };
  // The second map asks for level 5, so the cases lie just below the limit, on it and well above
  // it.
  const Case cases[] = {{4, false}, {5, true}, {30, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    PersonData person = character();
    person.level = c.level;
    open(person);
    openPanel();
    const std::string before = savedText();
    // Hidden first, so that a message left from an earlier case cannot count for this one.
    object(kHelp).setActive(false);
    choose("2");
    loadJson& data = loadJson::Instance();
    if (c.enters) {
      EXPECT_EQ(data.baseData.md.mapID, 2);
      EXPECT_NE(savedText().find("青云山脉"), std::string::npos);
      EXPECT_FALSE(active(kPanel));
      // The open battle page reloaded for the new map.
      EXPECT_EQ(text("Canvas/历练/map"), "青云山脉");
      EXPECT_EQ(data.singleMapMonster.size(), 4u);
      EXPECT_FALSE(active(kHelp));
    } else {
      EXPECT_EQ(data.baseData.md.mapID, 1);
      EXPECT_EQ(savedText(), before);
      EXPECT_TRUE(active(kPanel));
      ASSERT_TRUE(active(kHelp));
      EXPECT_EQ(object(kHelp).child(2)->child(0)->getComponent<engine::Text>()->text(),
                "境界不够无法进入");
    }
    // Back to the first map, since the next case expects to start there.
    data.setUserDataMap(data.maps[0]);
    uiControl::Instance().jumpPage("主页");
  }
}

TEST_F(mapControlTest, ChoosingTheCurrentMapAgainRunsTheWholeChoice) {
  open(character());
  openPanel();
  // A marker in the battle text: the map id is the same before and after, so the marker's
  // disappearance is what shows that the reload ran.
  page().Battle->setText("留");
  choose("1");
  EXPECT_FALSE(active(kPanel));
  EXPECT_EQ(log(), "");
  EXPECT_EQ(loadJson::Instance().baseData.md.mapID, 1);
}

TEST_F(mapControlTest, AMapChosenAwayFromTheBattleIsLoadedWhenTheBattleOpens) {
  PersonData person = character();
  person.level = 10;
  open(person);
  openPanel();
  uiControl::Instance().jumpPage("主页");
  // Puts the panel over the main page, so the choice is made while the battle page is closed.
  uiControl::Instance().addPage("地图");
  choose("3");
  EXPECT_FALSE(active(kPage));
  EXPECT_EQ(loadJson::Instance().baseData.md.mapID, 3);
  open(person);
  EXPECT_EQ(text("Canvas/历练/map"), "落霞谷");
  EXPECT_EQ(page().enemyList.size(), 2u);
}

}  // namespace
