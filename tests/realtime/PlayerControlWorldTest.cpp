#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/Loom.h"
#include "cultivation/mainControl.h"
#include "data/loadJson.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/widgets/Text.h"
#include "realtime/NettyService.h"
#include "realtime/PlayerControl.h"
#include "support/Eventually.h"
#include "support/ScopedWorld.h"
#include "support/ShellScene.h"
#include "support/WorldClient.h"
#include "ui/uiControl.h"

namespace {

using engine::Vector3;

// The client "abc" on the shipped layout and a bare second player against the real world
// server on loopback.
class PlayerControlWorldTest : public ShellScene {
 protected:
  static constexpr std::string_view kNotice = "Canvas/通用信息组件/topDownSuccess";

  void SetUp() override {
    ShellScene::SetUp();
    Loom::Initialize();
    loadJson::Instance().userData.nickName = "abc";
    // As the login page leaves it: the client presents this token to the world server.
    engine::Engine::current().http().setDefaultHeader("Authorization",
                                                      "Bearer " + server.token("abc"));
    ASSERT_TRUE(b.authenticate(server.token("b")));
    NettyService::Instance().port = server.port();
    // The main page asks the refusing game server for its figures while it shows.
    tolerateLogError("/system/user/sumExp failed");
    play(0.02f);
    uiControl::Instance().jumpPage("主页");
  }
  void TearDown() override {
    NettyService::Instance().mSocket.reset();
    ShellScene::TearDown();
  }

  PlayerControl& realm() { return *object("Canvas/灵界").getComponent<PlayerControl>(); }
  Vector3 at(const std::string& id) {
    engine::GameObject* figure = realm().figureOf(id);
    return figure != nullptr ? figure->position() : Vector3{-999, -999, -999};
  }
  // The shown names of the main city's online grid.
  std::string onlineNames() {
    std::string names;
    for (engine::GameObject* row : object("Canvas/主页").getComponent<mainControl>()->personList) {
      if (row->activeInHierarchy()) {
        names += row->child(1)->getComponent<engine::Text>()->text() + " ";
      }
    }
    return names;
  }
  // Runs fixed steps until the condition holds; false when it does not within five seconds.
  bool stepsUntil(const std::function<bool()>& condition) {
    return eventually(condition, [this] { game->step(0.02f); });
  }
  // The next movement text that b receives.
  std::string movementSeenByB() {
    const auto movement = b.receiveType(1);
    return movement ? movement->msg() : "(none)";
  }

  // b connects before the fixture registers the players: time enough to present its token.
  ScopedWorld server{[](WorldSettings& s) { s.authTimeout = std::chrono::seconds(60); }};
  WorldClient b{server.port()};
};

TEST_F(PlayerControlWorldTest, BothPlayersSeeEachOtherInTheMainCity) {
  ASSERT_TRUE(b.send(0, "主城", "b"));
  ASSERT_TRUE(stepsUntil([&] { return onlineNames() == "abc b " || onlineNames() == "b abc "; }))
      << onlineNames();
  // b's lists follow the enterings in the server's order; one of them names abc.
  for (bool named = false; !named;) {
    const auto list = b.receiveType(0);
    ASSERT_TRUE(list) << "no presence list named abc";
    named = list->msg().find(R"("nickName":"abc")") != std::string::npos;
  }
  b.close();
  ASSERT_TRUE(stepsUntil([&] { return onlineNames() == "abc "; })) << onlineNames();
  EXPECT_EQ(text(kNotice), "恭迎b道友离开主城");
}

TEST_F(PlayerControlWorldTest, InTheRealmEachSeesTheOtherWalkAndTheFarewell) {
  uiControl::Instance().jumpPage("灵界");
  ASSERT_TRUE(b.send(0, "灵界", "b"));
  ASSERT_TRUE(stepsUntil([&] { return realm().figureOf("b") != nullptr; }));
  // abc announces where it stands to the newcomer.
  EXPECT_EQ(movementSeenByB(), "abc,0,0,0,0");

  ASSERT_TRUE(b.send(1, "灵界", "b,3,-1,1,0"));
  ASSERT_TRUE(stepsUntil([&] { return at("b").x != 0; }));
  ASSERT_TRUE(stepsUntil([&] { return at("b") == Vector3{3, -1, 0}; })) << at("b").x;

  realm().Target = {};
  game->input().press({1400, 0});
  game->step(0.02f);
  game->input().release();
  const std::string tapped = movementSeenByB();
  EXPECT_EQ(tapped, "abc,12,7,0,0");

  b.close();
  ASSERT_TRUE(stepsUntil([&] { return !realm().hasPlayer("b"); }));
  EXPECT_EQ(text(kNotice), "恭迎b道友离开灵界");
  EXPECT_NE(realm().figureOf("abc"), nullptr);
}

TEST_F(PlayerControlWorldTest, AnotherPlayerReenteringUnderNewNamesKeepsOneFigure) {
  uiControl::Instance().jumpPage("灵界");
  ASSERT_TRUE(b.send(0, "灵界", "b"));
  ASSERT_TRUE(stepsUntil([&] { return realm().figureOf("b") != nullptr; }));
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(b.send(0, "灵界", "b" + std::to_string(i)));
  }
  ASSERT_TRUE(b.send(1, "灵界", "b,3,-1,1,0"));
  ASSERT_TRUE(stepsUntil([&] { return at("b") == Vector3{3, -1, 0}; })) << at("b").x;
  for (int i = 0; i < 50; ++i) {
    EXPECT_FALSE(realm().hasPlayer("b" + std::to_string(i))) << i;
  }
}

TEST_F(PlayerControlWorldTest, APlayerGoingBackToTheMainCityLeavesTheRealmAndMayComeBack) {
  uiControl::Instance().jumpPage("灵界");
  ASSERT_TRUE(b.send(0, "灵界", "b"));
  ASSERT_TRUE(stepsUntil([&] { return realm().figureOf("b") != nullptr; }));
  ASSERT_TRUE(b.send(0, "主城", "b"));
  ASSERT_TRUE(stepsUntil([&] { return !realm().hasPlayer("b"); }));
  EXPECT_EQ(text(kNotice), "恭迎b道友离开灵界");
  ASSERT_TRUE(b.send(0, "灵界", "b"));
  ASSERT_TRUE(stepsUntil([&] { return realm().figureOf("b") != nullptr; }));
  EXPECT_EQ(at("b"), (Vector3{0, 0, 0}));
}

}  // namespace
