#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/EventDispatcher.h"
#include "cultivation/mainControl.h"
#include "cultivation/mainPageTest.h"
#include "platform/widgets/GridLayoutGroup.h"
#include "platform/widgets/Text.h"
#include "realtime/NettyService.h"
#include "realtime/PersonInfo.h"
#include "realtime/SocketClient.h"
#include "realtime/WorldEvent.h"
#include "support/Eventually.h"
#include "support/WorldPeer.h"

namespace {

constexpr std::string_view kNotice = "Canvas/通用信息组件/topDownSuccess";
constexpr std::string_view kErrorBanner = "Canvas/通用信息组件/topDownError";

std::vector<PersonInfo> inTheCity(const std::vector<std::string>& names) {
  std::vector<PersonInfo> list;
  for (const std::string& name : names) {
    list.push_back({name, "主城"});
  }
  return list;
}

// The main page with a world server the test plays.
class onlineListTest : public mainPageTest {
 protected:
  void beforeStart() override {
    mainPageTest::beforeStart();
    NettyService::Instance().port = world.port();
  }

  // Opens the main page and takes its connection, which presents the login's token first.
  void open(const std::string& account) {
    enter(account);
    ASSERT_TRUE(world.accept());
    const std::string bearer = http().defaultHeaders().at("Authorization");
    ASSERT_EQ(world.nextFrame(), "4  " + bearer.substr(bearer.find(' ') + 1));
    ASSERT_EQ(world.nextFrame(), "0 主城 青玄");
  }

  // Raises a world event from another thread, as the receive thread does.
  template <class... Args>
  static void raise(std::int32_t id, const Args&... args) {
    std::thread([&] {
      EventDispatcher::GameWorldEventDispatcher.DispatchEvent(id, args...);
    }).join();
  }

  // The shown rows as "title name", hidden ones as "-".
  std::vector<std::string> rows() {
    std::vector<std::string> shown;
    for (engine::GameObject* row : page().personList) {
      if (!row->activeInHierarchy()) {
        shown.push_back("-");
        continue;
      }
      shown.push_back(row->child(0)->getComponent<engine::Text>()->text() + " " +
                      row->child(1)->getComponent<engine::Text>()->text());
    }
    return shown;
  }
  // One frame drains the main-thread queue, the next fixed step rebuilds the grid.
  void settle() { run(0.04f); }
  // Settles until the condition holds; false when it does not within five seconds.
  bool settleUntil(const std::function<bool()>& condition) {
    return eventually(condition, [this] { settle(); });
  }

  WorldPeer world;
};

TEST_F(onlineListTest, EnteringTheMainPageAnnouncesThePlayerInTheMainCity) {
  open("online1");
  EXPECT_EQ(loadJson::Instance().currentWorld(), "主城");
  SocketClient* connection = NettyService::Instance().mSocket.get();
  ASSERT_NE(connection, nullptr);
  EXPECT_TRUE(connection->IsConnected());
  // Coming back sends the announcement again over the same connection.
  uiControl::Instance().jumpPage("排行");
  uiControl::Instance().jumpPage("主页");
  EXPECT_EQ(world.nextFrame(), "0 主城 青玄");
  EXPECT_EQ(NettyService::Instance().mSocket.get(), connection);
}

TEST_F(onlineListTest, RowsGrowWithTheListAndSurplusRowsAreHiddenNotDestroyed) {
  open("online2");
  raise(WorldEvent::presenceList, inTheCity({"a", "b", "c", "d"}));
  // The work waits for the main thread.
  EXPECT_TRUE(page().personSockeList.empty());
  settle();
  EXPECT_EQ(rows(), (std::vector<std::string>{"称号 a", "称号 b", "称号 c", "称号 d"}));
  const std::vector<engine::GameObject*> first = page().personList;

  raise(WorldEvent::presenceList, inTheCity({"a", "b", "c", "d", "e", "f", "g"}));
  settle();
  EXPECT_EQ(rows().size(), 7u);
  EXPECT_EQ(rows()[6], "称号 g");
  EXPECT_TRUE(std::equal(first.begin(), first.end(), page().personList.begin()));

  raise(WorldEvent::presenceList, inTheCity({"x", "y"}));
  settle();
  EXPECT_EQ(rows(), (std::vector<std::string>{"称号 x", "称号 y", "-", "-", "-", "-", "-"}));
  for (engine::GameObject* row : page().personList) {
    EXPECT_FALSE(row->destroyPending());
  }
}

TEST_F(onlineListTest, CellsShareThePageWidthInThreeColumns) {
  open("online3");
  auto* grid =
      object("Canvas/主页/中/在线/grid/contentPanel").getComponent<engine::GridLayoutGroup>();
  ASSERT_NE(grid, nullptr);
  grid->spacing = {20, 16};
  raise(WorldEvent::presenceList, inTheCity({"a"}));
  settle();
  EXPECT_EQ(grid->cellSize, (engine::Vector2{720.0f / 3 - 20 - 10, 50}));
}

TEST_F(onlineListTest, ALeavingPlayerIsDroppedFromTheList) {
  open("online4");
  raise(WorldEvent::presenceList, inTheCity({"a", "b", "a", "c"}));
  settle();
  raise(WorldEvent::left, std::string("a"));
  EXPECT_EQ(page().personSockeList.size(), 4u);
  settle();
  EXPECT_EQ(page().personSockeList, inTheCity({"b", "c"}));
  EXPECT_EQ(rows(), (std::vector<std::string>{"称号 b", "称号 c", "-", "-"}));

  // A name not in the list changes nothing but still rebuilds the grid.
  page().personList[0]->child(1)->getComponent<engine::Text>()->setText("stale");
  raise(WorldEvent::left, std::string("nobody"));
  settle();
  EXPECT_EQ(page().personSockeList, inTheCity({"b", "c"}));
  EXPECT_EQ(rows()[0], "称号 b");
}

TEST_F(onlineListTest, TheWorldServersListAndFarewellReachTheGrid) {
  open("online5");
  world.tell(msgTypEnum::login,
             R"([{"nickName":"青玄","map":"主城"},{"nickName":"b","map":"灵界"}])");
  ASSERT_TRUE(settleUntil([&] { return page().personList.size() == 2; }));
  EXPECT_EQ(rows(), (std::vector<std::string>{"称号 青玄", "称号 b"}));
  world.tell(msgTypEnum::update, "b");
  ASSERT_TRUE(settleUntil([&] { return rows()[1] == "-"; }));
  EXPECT_EQ(text(kNotice), "恭迎b道友离开主城");
}

TEST_F(onlineListTest, TheHandlersLeaveWithThePage) {
  open("online6");
  raise(WorldEvent::presenceList, inTheCity({"a"}));
  settle();
  uiControl::Instance().jumpPage("排行");
  raise(WorldEvent::presenceList, inTheCity({"b", "c"}));
  raise(WorldEvent::left, std::string("a"));
  settle();
  EXPECT_EQ(page().personSockeList, inTheCity({"a"}));
}

// Nothing listens at the world address.
class onlineListWithoutWorldTest : public mainPageTest {
 protected:
  void beforeStart() override {
    mainPageTest::beforeStart();
    // Port 1 of loopback: a freed port could be taken by a test running beside this one.
    NettyService::Instance().port = 1;
  }
};

TEST_F(onlineListWithoutWorldTest, TheFirstEntryTriesOnceAndEverySendReportsTheError) {
  expectLogError("服务器未连接！");
  enter("online-no-world");
  SocketClient* connection = NettyService::Instance().mSocket.get();
  ASSERT_NE(connection, nullptr);
  EXPECT_FALSE(connection->IsConnected());
  EXPECT_EQ(text(kErrorBanner), "连接出错,请退出游戏重进");
  uiControl::Instance().jumpPage("排行");
  uiControl::Instance().jumpPage("主页");
  EXPECT_EQ(NettyService::Instance().mSocket.get(), connection);
}

}  // namespace
