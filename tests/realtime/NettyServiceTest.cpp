/*
 * Drives the connection to a world from service calls and from page controls, and reads the frames
 * that reach the test's own peer. A frame holds a number, a world name and a payload; 0 goes out
 * on entering a world and 2 on leaving. Frames are read in the order they were sent, so a test
 * takes those of its setup before the ones it is about. The later tests start with no connection
 * and cover error reports and the fallback to further addresses.
 */
#include "realtime/NettyService.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Text.h"
#include "protocol/mapEnum.h"
#include "realtime/RealmScene.h"

namespace {

using NettyServiceTest = RealmScene;

TEST_F(NettyServiceTest, EnteringAWorldSendsItsNameAndThePayload) {
  const struct {
    mapEnum map;
    std::string frame;
  } cases[] = {
      {mapEnum::主城, "0 主城 青玄"},
      {mapEnum::灵界, "0 灵界 青玄"},
  };
  for (const auto& c : cases) {
    // A fresh capture for each case, so the line has to be logged by this entry and not by the one
    // before.
    engine::Log::Capture log;
    NettyService::Instance().jumpPage(c.map, "青玄");
    EXPECT_EQ(nextFrame(), c.frame);
    EXPECT_TRUE(log.contains(engine::Log::Level::Info, "这里有发吗"));
  }
}

TEST_F(NettyServiceTest, CloseSendsTheLeavingMessageWithTheOwnNickname) {
  NettyService::Instance().close();
  EXPECT_EQ(nextFrame(), "2 主城 abc");
}

TEST_F(NettyServiceTest, QuittingClosesTheConnectionWithoutAWord) {
  game->quit();
  // Nothing arrives before the end: quitting sends no leaving message, unlike close.
  EXPECT_EQ(world.receive(1), "");
  EXPECT_TRUE(world.closedByClient());
}

TEST_F(NettyServiceTest, TheLeaveControlEntersTheMainCityTwiceAndOpensTheMainPage) {
  enterRealm();
  // Takes the frame sent on entering, or the reads below would find it first.
  ASSERT_EQ(nextFrame(), "0 灵界 abc");
  engine::Log::Capture log;
  object("Canvas/灵界/底栏/离开").getComponent<engine::Button>()->click();
  // Once from the control, once from the main page's lobby entry.
  EXPECT_EQ(nextFrame(), "0 主城 abc");
  EXPECT_EQ(nextFrame(), "0 主城 abc");
  EXPECT_TRUE(log.contains(engine::Log::Level::Info, "这里有没有登出"));
  EXPECT_TRUE(active("Canvas/主页"));
  EXPECT_FALSE(active(kRealm));
  EXPECT_EQ(loadJson::Instance().currentWorld(), "主城");
  EXPECT_FALSE(realm().hasPlayer("abc"));
}

TEST_F(NettyServiceTest, TheSectControlsOnlyExplain) {
  const struct {
    std::string control;
    std::string shown;
  } cases[] = {
      {"创建宗门", "需要一千个万界本源才能创建宗门，您的本源尚且不足"},
      {"加入宗门", "此片区域没有宗门，请寻找一座宗门加入"},
  };
  enterRealm();
  ASSERT_EQ(nextFrame(), "0 灵界 abc");
  for (const auto& c : cases) {
    object("Canvas/灵界/底栏/" + c.control).getComponent<engine::Button>()->click();
    engine::GameObject& bubble = object("Canvas/通用信息组件/问号");
    EXPECT_TRUE(bubble.activeInHierarchy());
    // The bubble's text is looked up by position, under its third child, so reordering its
    // children breaks this check.
    EXPECT_EQ(bubble.child(2)->getComponentInChildren<engine::Text>()->text(), c.shown);
  }
  EXPECT_TRUE(active(kRealm));
  // The controls send nothing of their own: the next frame is the one sent now.
  NettyService::Instance().close();
  EXPECT_EQ(nextFrame(), "2 主城 abc");
}

// Without a connection object (the main page never opened) a send reports the connection
// error instead of failing.
class NettyServiceAloneTest : public ShellScene {};

TEST_F(NettyServiceAloneTest, WithoutAConnectionSendsReportAndQuittingDoesNothing) {
  expectLogError("服务器未连接！");
  Loom::Initialize();
  NettyService& service = NettyService::Instance();
  engine::Log::Capture log;
  service.jumpPage(mapEnum::主城, "abc");
  EXPECT_TRUE(log.contains(engine::Log::Level::Error, "服务器未连接！"));
  EXPECT_EQ(text("Canvas/通用信息组件/topDownError"), "连接出错,请退出游戏重进");
  game->quit();
  EXPECT_EQ(service.mSocket, nullptr);
}

TEST_F(NettyServiceAloneTest, AFailedFirstConnectIsKeptAndEverySendReportsIt) {
  expectLogError("服务器未连接！");
  Loom::Initialize();
  int port = 0;
  {
    // The peer is only there to obtain a port number; it is gone at the end of the block, and
    // connecting to that port is then expected to fail.
    LoopbackPeer closed;
    port = closed.port();
  }
  NettyService& service = NettyService::Instance();
  engine::Log::Capture log;
  service.connect("127.0.0.1", port);
  // The socket object stays after the failed attempt, so a send has to find out whether it is
  // connected and not only whether it exists.
  ASSERT_NE(service.mSocket, nullptr);
  EXPECT_FALSE(service.mSocket->IsConnected());
  EXPECT_TRUE(log.contains(engine::Log::Level::Info, "连接服务器失败"));
  service.jumpPage(mapEnum::灵界, "abc");
  EXPECT_TRUE(log.contains(engine::Log::Level::Error, "服务器未连接！"));
  EXPECT_EQ(text("Canvas/通用信息组件/topDownError"), "连接出错,请退出游戏重进");
}

TEST_F(NettyServiceAloneTest, TheFirstWorldThatAnswersIsTaken) {
  Loom::Initialize();
  int refusing = 0;
  {
    LoopbackPeer closed;
    refusing = closed.port();
  }
  LoopbackPeer world;
  NettyService& service = NettyService::Instance();
  // The address passed to connect refuses and so does the first of these, so the second has to be
  // reached.
  service.moreWorlds = {{"127.0.0.1", refusing}, {"127.0.0.1", world.port()}};
  service.connect("127.0.0.1", refusing);
  ASSERT_NE(service.mSocket, nullptr);
  EXPECT_TRUE(service.mSocket->IsConnected());
  EXPECT_TRUE(world.accept());
  service.mSocket->Disconnect();
}

}  // namespace
