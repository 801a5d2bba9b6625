/*
 * Checks how the ranking page fills, reuses, hides and tints its rows, and how its tabs choose
 * what is shown. Some tests hand made-up lists straight to ranksearchLogic() to control their
 * length and order; the others create players on the game server and go through the tabs, settling
 * the replies before they look. Rows stay in itemList from one list to the next, so the order of
 * the lists within a test matters. The helpers of the fixture read that live list, so their
 * results hold until the next refill.
 */
#include "cultivation/rankControl.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/ResultData.h"
#include "data/PersonData.h"
#include "data/loadJson.h"
#include "platform/Color.h"
#include "platform/Engine.h"
#include "platform/widgets/Image.h"
#include "support/GameScene.h"
#include "ui/uiControl.h"

namespace {

constexpr std::string_view kPage = "Canvas/排行";
constexpr std::string_view kLoading = "Canvas/通用信息组件/Loading";
// Expected tints of the first, second and third row, in that order.
const engine::Color kA{255, 0, 0, 255};
const engine::Color kB{255, 255, 255, 212};
const engine::Color kC{75, 195, 0, 167};

PersonData entry(const std::string& nickName, int hasExp, int adCount, int adTimes) {
  PersonData person;
  person.nickName = nickName;
  // Built from adCount so that rows differ in this column too; it is not a real level name.
  person.levelName = "炼气" + std::to_string(adCount) + "阶";
  person.hasExp = hasExp;
  person.adCount = adCount;
  person.adTimes = adTimes;
  return person;
}

std::vector<PersonData> entries(int count) {
  std::vector<PersonData> list;
  for (int i = 0; i < count; ++i) {
    // Entry 3 is 道友3 with 300 energy, adCount 3 and adTimes 7. Names count from 0 while the page
    // numbers rows from 1, so a mixed-up index shows.
    list.push_back(entry("道友" + std::to_string(i), 100 * i, i, 10 - i));
  }
  return list;
}

// The ranking page of the shipped layout over the real game server.
class rankControlTest : public GameScene {
 protected:
  rankControl& page() { return *object(kPage).getComponent<rankControl>(); }
  // A reference to the page's own list, so rows added by a later refill are seen as well.
  std::vector<engine::GameObject*>& rows() { return page().itemList; }
  std::string cell(std::size_t row, std::size_t child) {
    // Searches below the cell, so a text nested inside it is found too. A cell without one yields
    // a readable mismatch instead of a null access.
    const auto* widget = rows()[row]->child(child)->getComponentInChildren<engine::Text>();
    return widget != nullptr ? widget->text() : "(no text)";
  }
  engine::Color tintOf(std::size_t row) {
    return rows()[row]->getComponent<engine::Image>()->color;
  }
  std::vector<bool> shownRows() {
    std::vector<bool> shown;
    for (engine::GameObject* row : rows()) {
      // The row's own flag, which does not depend on the page being open; two of the tests fill
      // the rows without opening it.
      shown.push_back(row->activeSelf());
    }
    return shown;
  }
  std::vector<std::string> templates() {
    std::vector<std::string> names;
    for (engine::GameObject* row : rows()) {
      // A row carries the name of the template it was made from, which is how the tests tell
      // rank123 from rankItem.
      names.push_back(row->name());
    }
    return names;
  }
  // Three players of the first level, created in order.
  void createPlayers() {
    for (const char* name : {"甲", "乙", "丙"}) {
      createCharacter(std::string("rank-") + name, name);
    }
    // Opening the page asks for the ranking at the level in the store, so it must match the
    // players just created.
    loadJson::Instance().userData.level = 1;
  }
  void open() {
    uiControl::Instance().jumpPage("排行");
    // Settles the query that opening sends, so its reply cannot refill the rows later in the test.
    ASSERT_TRUE(settleAll());
  }
};

TEST_F(rankControlTest, AFirstListUsesTheTopThreeTemplateAndNumbersTheRows) {
  page().ranksearchLogic(entries(5), "rank");
  ASSERT_EQ(rows().size(), 5u);
  EXPECT_EQ(templates(),
            (std::vector<std::string>{"rank123", "rank123", "rank123", "rankItem", "rankItem"}));
  EXPECT_EQ(tintOf(0), kA);
  EXPECT_EQ(tintOf(1), kB);
  EXPECT_EQ(tintOf(2), kC);
  // Rows past the third share one tint, which is not the third row's.
  EXPECT_EQ(tintOf(3), tintOf(4));
  EXPECT_NE(tintOf(3), kC);
  for (std::size_t j = 0; j < 5; ++j) {
    EXPECT_EQ(rows()[j]->parent(), page().contentPanel);
    EXPECT_EQ(cell(j, 0), std::to_string(j + 1));
    EXPECT_EQ(cell(j, 1), "道友" + std::to_string(j));
    EXPECT_EQ(cell(j, 2), "炼气" + std::to_string(j) + "阶");
    EXPECT_EQ(cell(j, 3), std::to_string(100 * j));
    EXPECT_EQ(cell(j, 4), "查看");
  }
}

TEST_F(rankControlTest, LaterListsReuseHideAndAddOrdinaryRows) {
  struct Step {
    int count;
    std::vector<bool> shown;
    std::vector<std::string> templates;
  };
  // The steps run in order on one page. The first list makes a single rank123 row; the list of
  // four adds three rankItem rows, although two of them stand in the top three. Shorter lists then
  // hide the surplus, and the list of three shows old rows again without making any.
  const std::vector<Step> steps = {
      {1, {true}, {"rank123"}},
      {4, {true, true, true, true}, {"rank123", "rankItem", "rankItem", "rankItem"}},
      {2, {true, true, false, false}, {"rank123", "rankItem", "rankItem", "rankItem"}},
      {0, {false, false, false, false}, {"rank123", "rankItem", "rankItem", "rankItem"}},
      {3, {true, true, true, false}, {"rank123", "rankItem", "rankItem", "rankItem"}},
  };
  for (const Step& step : steps) {
    std::vector<PersonData> list = entries(step.count);
    for (PersonData& person : list) {
      // The count in the name marks which list a row was filled from: 道友0·4 left over in the step
      // of three would not match 道友0·3.
      person.nickName += "·" + std::to_string(step.count);
    }
    page().ranksearchLogic(list, "rank");
    EXPECT_EQ(shownRows(), step.shown) << step.count;
    EXPECT_EQ(templates(), step.templates) << step.count;
    if (step.count >= 3) {
      // The top three keep their tints whatever template they came from.
      EXPECT_EQ(tintOf(1), kB);
      EXPECT_EQ(tintOf(2), kC);
    }
    for (int j = 0; j < step.count; ++j) {
      EXPECT_EQ(cell(j, 1), "道友" + std::to_string(j) + "·" + std::to_string(step.count));
    }
  }
}

// The player's own row carries a marker after its five cells, moved with the name as later
// lists refill the reused rows; the cells keep their places.
TEST_F(rankControlTest, MarksThePlayersOwnRowOnly) {
  struct Step {
    const char* what;
    int count;
    std::string nickName;
    std::vector<bool> marked;
  };
  // Five rows exist from the first step on, so the list of two still expects five entries, with
  // the three hidden rows counting as unmarked.
  const std::vector<Step> steps = {
      {"an ordinary row", 5, "道友3", {false, false, false, true, false}},
      {"the first row", 5, "道友0", {true, false, false, false, false}},
      {"not listed", 2, "道友3", {false, false, false, false, false}},
      {"nobody logged in", 5, "", {false, false, false, false, false}},
  };
  createPlayers();
  // The marker is read with activeInHierarchy(), which needs the page to be open.
  open();
  for (const Step& step : steps) {
    loadJson::Instance().userData.nickName = step.nickName;
    page().ranksearchLogic(entries(step.count), "rank");
    engine().step(0.02f);
    std::vector<bool> marked;
    for (engine::GameObject* row : rows()) {
      // The cells are children 0 to 4, so a marker is child 5. The count is tested first because
      // an unmarked row may have no such child.
      marked.push_back(row->childCount() > 5 && row->child(5)->activeInHierarchy());
    }
    EXPECT_EQ(marked, step.marked) << step.what;
    for (int j = 0; j < step.count; ++j) {
      EXPECT_EQ(cell(j, 0), std::to_string(j + 1)) << step.what;
      EXPECT_EQ(cell(j, 1), "道友" + std::to_string(j)) << step.what;
    }
  }
}

TEST_F(rankControlTest, OpeningShowsTheOwnLevelAndTheTabsSwitchViews) {
  createPlayers();
  open();
  EXPECT_EQ(engine().input().selected(), &object("Canvas/排行/页签/本境"));
  EXPECT_TRUE(active("Canvas/排行/rankTitle"));
  EXPECT_FALSE(active("Canvas/排行/seedTitle"));
  EXPECT_FALSE(active(kLoading));
  // The level that the page put into its query, taken from the store.
  EXPECT_EQ(page().singleRank.level, 1);
  ASSERT_EQ(rows().size(), 3u);
  EXPECT_EQ(cell(0, 1), "甲");
  EXPECT_EQ(cell(2, 1), "丙");
  EXPECT_EQ(cell(1, 2), "炼气一阶");
  EXPECT_EQ(cell(1, 3), "0");
  EXPECT_EQ(cell(1, 4), "查看");

  // Nobody stands at the second level; the overall view still has everyone.
  loadJson::Instance().userData.level = 2;
  tap("Canvas/排行/页签/本境");
  ASSERT_TRUE(settleAll());
  // An empty reply hides the three rows and keeps them, so the overall view below can show them
  // again.
  EXPECT_EQ(shownRows(), (std::vector<bool>{false, false, false}));
  tap("Canvas/排行/页签/总榜");
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(shownRows(), (std::vector<bool>{true, true, true}));
  // The overall view leaves the level of the last own-level query as it was.
  EXPECT_EQ(page().singleRank.level, 2);

  tap("Canvas/排行/页签/万界本源");
  ASSERT_TRUE(settleAll());
  EXPECT_FALSE(active("Canvas/排行/rankTitle"));
  EXPECT_TRUE(active("Canvas/排行/seedTitle"));
  EXPECT_FALSE(active(kLoading));
  // Asks the server for the same list directly, so the expected order and numbers are its own. In
  // this view the last two cells hold adCount and adTimes in place of the energy and 查看.
  const ResultData seeds = post<ResultData>("/system/user/rankSeed", nlohmann::json::object());
  ASSERT_EQ(seeds.data.size(), 3u);
  for (std::size_t j = 0; j < 3; ++j) {
    EXPECT_EQ(cell(j, 1), seeds.data[j].nickName);
    EXPECT_EQ(cell(j, 3), std::to_string(seeds.data[j].adCount));
    EXPECT_EQ(cell(j, 4), std::to_string(seeds.data[j].adTimes));
  }
}

TEST_F(rankControlTest, ARefusedOrFailedQueryKeepsTheRowsAndHidesTheLoading) {
  expectLogError("/system/user/rank failed: no reply");
  expectLogError("rankControl: 无法连接服务器");
  createPlayers();
  open();
  // Set after the page has loaded, so there are three rows to keep when the server refuses the
  // queries of both tabs.
  http().setDefaultHeader("Authorization", "Bearer stale");
  for (const char* tab : {"总榜", "万界本源"}) {
    tap(std::string("Canvas/排行/页签/") + tab);
    ASSERT_TRUE(settleAll());
    EXPECT_FALSE(active(kLoading)) << tab;
    EXPECT_EQ(shownRows(), (std::vector<bool>{true, true, true})) << tab;
    // The name shows that the old content stayed, not just the number of visible rows.
    EXPECT_EQ(cell(0, 1), "甲") << tab;
  }
  // Nothing listens on port 1: the call fails without a reply, and the overlay still goes.
  page().currentRequest.uri = "http://127.0.0.1:1/system/user/rank";
  tap("Canvas/排行/页签/总榜");
  ASSERT_TRUE(settleAll());
  EXPECT_FALSE(active(kLoading));
  EXPECT_EQ(shownRows(), (std::vector<bool>{true, true, true}));
}

}  // namespace
