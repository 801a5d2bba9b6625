#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/Frames.h"
#include "support/ScopedWorld.h"
#include "support/WorldClient.h"

namespace {

// The names in the presence list, as the JSON text shows them.
bool lists(const Message& list, const std::string& nickName) {
  return list.msg().find("\"nickName\":\"" + nickName + "\"") != std::string::npos;
}

// The realm with the real player 青云子 about to come, and an observer who sees what the
// server relays: every test has a stranger try to pass for 青云子 first.
class WorldServerAuthentication : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(observer.authenticate(observerToken));
    ASSERT_TRUE(observer.send(0, "灵界", "observer"));
    ASSERT_TRUE(observer.receiveType(0));
  }

  // Whether the observer is sent a presence list that is exactly the text: lists are sent as
  // they are when they go out, at most one per interval, so an older one may come first.
  bool observerIsShown(const std::string& list) {
    for (auto next = observer.receiveType(0); next; next = observer.receiveType(0)) {
      if (next->msg() == list) {
        return true;
      }
    }
    return false;
  }

  // The real 青云子 enters the realm and moves; the observer sees exactly that.
  void theRealPlayerEnters() {
    const std::string token = world.token("青云子");
    WorldClient player(world.port());
    ASSERT_TRUE(player.authenticate(token));
    ASSERT_TRUE(player.send(0, "灵界", "青云子"));
    EXPECT_TRUE(observerIsShown(
        R"([{"map":"灵界","nickName":"observer"},{"map":"灵界","nickName":"青云子"}])"));
    ASSERT_TRUE(player.send(1, "灵界", "青云子,3,4,0,0"));
    const auto moved = observer.receiveType(1);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->msg(), "青云子,3,4,0,0");
  }

  // Each connection is made once its token is at hand, so the wait covers only the lookup.
  ScopedWorld world{[](WorldSettings& s) { s.authTimeout = std::chrono::seconds(2); }};
  const std::string observerToken = world.token("observer");
  WorldClient observer{world.port()};
};

}  // namespace

TEST_F(WorldServerAuthentication, AStrangerCannotEnterOrMoveUnderAnotherName) {
  const struct {
    const char* what;
    std::string nickName;
  } cases[] = {
      {"the player's own name", "青云子"},
      {"with a trailing space", "青云子 "},
      {"with a zero-width space", "青云\u200b子"},
      {"longer than the game allows", "青云子" + std::string(10, 'n')},
  };
  int strangers = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The stranger is a player too, but presents its own token and names the other.
    const std::string own = "mallory" + std::to_string(++strangers);
    const std::string token = world.token(own);
    WorldClient stranger(world.port());
    ASSERT_TRUE(stranger.authenticate(token));
    ASSERT_TRUE(stranger.send(0, "灵界", own));
    const std::string alone =
        R"([{"map":"灵界","nickName":"observer"},{"map":"灵界","nickName":")" + own + R"("}])";
    ASSERT_TRUE(observerIsShown(alone));
    // Its own moves are relayed, and nothing of the pretence before them: an entering under
    // the other name would have renamed the connection and let only the pretence's moves pass.
    ASSERT_TRUE(stranger.send(0, "灵界", c.nickName));
    ASSERT_TRUE(stranger.send(1, "灵界", c.nickName + ",1,1,0,0"));
    ASSERT_TRUE(stranger.send(1, "灵界", own + ",2,2,0,0"));
    const auto moved = observer.receiveType(1);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->msg(), own + ",2,2,0,0");
    stranger.close();
    const auto gone = observer.receiveType(2);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->msg(), own);
  }
  theRealPlayerEnters();
}

TEST_F(WorldServerAuthentication, AStrangerWhoComesFirstCannotHoldThePlayersName) {
  const std::string token = world.token("mallory");
  WorldClient stranger(world.port());
  ASSERT_TRUE(stranger.authenticate(token));
  ASSERT_TRUE(stranger.send(0, "灵界", "青云子"));
  // The stranger stays connected while the real player enters and moves; its own movements
  // under the name go nowhere.
  theRealPlayerEnters();
  ASSERT_TRUE(stranger.send(1, "灵界", "青云子,9,9,0,0"));
  ASSERT_TRUE(stranger.send(0, "灵界", "mallory"));
  ASSERT_TRUE(stranger.send(1, "灵界", "mallory,1,1,0,0"));
  const auto moved = observer.receiveType(1);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->msg(), "mallory,1,1,0,0");
}

TEST_F(WorldServerAuthentication, AConnectionWithoutAnAcceptedTokenIsClosedAndNeverEnters) {
  // One that says nothing hears nothing either, not even who is online.
  WorldClient lurker(world.port());
  const struct {
    const char* what;
    std::vector<std::string> frames;
  } cases[] = {
      {"no token", {frameOf(0, "灵界", "青云子"), frameOf(1, "灵界", "青云子,1,1,0,0")}},
      {"a token nobody was given",
       {frameOf(4, "", std::string(64, 'a')), frameOf(0, "灵界", "青云子")}},
      {"a token that is no header value",
       {frameOf(4, "", "a\r\nX-Evil: 1"), frameOf(0, "灵界", "青云子")}},
      {"an empty token", {frameOf(4, "", ""), frameOf(0, "灵界", "青云子")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WorldClient stranger(world.port());
    for (const std::string& frame : c.frames) {
      ASSERT_TRUE(stranger.sendRaw(frame));
    }
    EXPECT_TRUE(stranger.closedByServer());
  }
  theRealPlayerEnters();
  EXPECT_FALSE(lurker.receive());
  EXPECT_TRUE(lurker.closedByServer());
}

TEST_F(WorldServerAuthentication, AnAccountWithoutACharacterCannotEnter) {
  ASSERT_EQ(
      world.game()
          .post("/register",
                {{"username", "newcomer"}, {"password", "secret1"}, {"confirmPassword", "secret1"}})
          .body.value("code", 0),
      200);
  const std::string token = world.game().login("newcomer");
  WorldClient newcomer(world.port());
  ASSERT_TRUE(newcomer.authenticate(token));
  ASSERT_TRUE(newcomer.send(0, "灵界", ""));
  EXPECT_TRUE(newcomer.closedByServer());
  theRealPlayerEnters();
}

TEST_F(WorldServerAuthentication, FramesBeforeTheAnswerWaitForIt) {
  // The token, entering and a move in one write: all of it is handled once the token is known.
  const std::string token = world.token("青云子");
  WorldClient player(world.port());
  ASSERT_TRUE(player.sendRaw(frameOf(4, "", token) + frameOf(0, "灵界", "青云子") +
                             frameOf(1, "灵界", "青云子,5,6,0,0")));
  // The movement is relayed at once and the list within an interval, in either order.
  bool moved = false;
  bool listed = false;
  while (!moved || !listed) {
    const auto next = observer.receive();
    ASSERT_TRUE(next) << "moved " << moved << ", listed " << listed;
    if (next->msgtype() == 1) {
      EXPECT_EQ(next->msg(), "青云子,5,6,0,0");
      moved = true;
    } else if (next->msgtype() == 0 && lists(*next, "青云子")) {
      EXPECT_EQ(next->msg(),
                R"([{"map":"灵界","nickName":"observer"},{"map":"灵界","nickName":"青云子"}])");
      listed = true;
    }
  }

  // A connection that floods before its token is known is closed; the frames are not handled.
  // The token comes last, so that no answer can come before the flood is read.
  const struct {
    const char* what;
    int frames;
    std::size_t padding;
  } floods[] = {{"many small frames", 40, 0}, {"two large frames", 2, 10000}};
  for (const auto& f : floods) {
    SCOPED_TRACE(f.what);
    const std::string name = f.padding == 0 ? "flooder" : "heavy";
    const std::string token = world.token(name);
    WorldClient flooder(world.port());
    std::string flood;
    for (int i = 0; i < f.frames; ++i) {
      flood += frameOf(0, "灵界", name) +
               frameOf(1, "灵界", name + ",1,1,0,0," + std::string(f.padding, 'p'));
    }
    ASSERT_TRUE(flooder.sendRaw(flood + frameOf(4, "", token)));
    EXPECT_TRUE(flooder.closedByServer());
    ASSERT_TRUE(player.send(0, f.padding == 0 ? "主城" : "灵界", "青云子"));
    const auto after = observer.receiveType(0);
    ASSERT_TRUE(after);
    EXPECT_FALSE(lists(*after, name));
  }
}
