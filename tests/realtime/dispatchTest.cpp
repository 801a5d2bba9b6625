/*
 * Feeds messages straight into SocketClient::Dispatch, without a connection, and checks what comes
 * of them. The message type, the world set by enterWorld and the roster together decide the
 * outcome. Events raised on the shared bus land in the fixture's recorder, which is also the realm
 * that Dispatch asks about players and hands movements to. Notices take a longer path: they show
 * only once the main thread has run a frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Message.pb.h"
#include "platform/Log.h"
#include "realtime/RealtimeScene.h"
#include "realtime/SocketClient.h"
#include "support/Frames.h"

namespace {

using Order = std::vector<std::string>;

class SocketClientDispatch : public RealtimeScene {
 protected:
  void dispatch(std::int32_t type, const std::string& payload) {
    SocketClient::Dispatch(message(type, "", payload));
  }
};

const char* const kTwoWorlds = R"([{"nickName":"a","map":"灵界"},{"nickName":"b","map":"主城"}])";

}  // namespace

TEST_F(SocketClientDispatch, LogsEachMessageFirst) {
  engine::Log::Capture log;
  dispatch(7, "hello");
  ASSERT_FALSE(log.infos().empty());
  EXPECT_EQ(log.infos().front(), "第一步进来的消息7, hello");
}

TEST_F(SocketClientDispatch, PresenceListsRaiseTheListThenTheRealmNewcomers) {
  const struct {
    const char* world;
    const char* list;
    Order events;
  } cases[] = {
      {"灵界", kTwoWorlds, {"4 a@灵界 b@主城", "0 a"}},
      {"主城", kTwoWorlds, {"4 a@灵界 b@主城"}},
      // The own player is in the roster already.
      {"灵界", R"([{"nickName":"me","map":"灵界"}])", {"4 me@灵界"}},
      {"灵界",
       R"([{"nickName":"x","map":"灵界"},{"nickName":"y","map":"灵界","level":3}])",
       {"4 x@灵界 y@灵界", "0 x", "0 y"}},
      {"灵界", "[]", {"4"}},
  };
  for (const auto& c : cases) {
    // Constructing it makes it the realm in place of the fixture's recorder, so each case starts
    // from an empty roster. Its destructor leaves no realm set, so a dispatch after this loop
    // would find none.
    WorldEvents fresh;
    fresh.addToRoster("me");
    enterWorld(c.world);
    dispatch(0, c.list);
    EXPECT_EQ(fresh.order(), c.events) << c.world << " " << c.list;
  }
}

TEST_F(SocketClientDispatch, APlayerReservedOnceIsNotAnnouncedAgain) {
  enterWorld("灵界");
  dispatch(0, kTwoWorlds);
  // The first "0 a" made the recorder add a to its roster, so the second list finds a known player
  // and raises only the list event.
  dispatch(0, kTwoWorlds);
  EXPECT_EQ(events.order(), (Order{"4 a@灵界 b@主城", "0 a", "4 a@灵界 b@主城"}));
}

TEST_F(SocketClientDispatch, AFirstMovementPlacesThePlayerAndLaterOnesReplaceIt) {
  enterWorld("主城");
  // The text holds the target, then the origin: the event carries the origin 1, 2 while the table
  // keeps all four numbers. Only a new entry in the table raises the event, so the second movement
  // replaces the first silently.
  dispatch(1, "b,3,4,1,2");
  EXPECT_EQ(events.order(), (Order{"2 b 1 2"}));
  EXPECT_EQ(events.movements().at("b"), positionEntity(3, 4, 1, 2));
  dispatch(1, "b,5,6,3,4");
  EXPECT_EQ(events.order(), (Order{"2 b 1 2"}));
  EXPECT_EQ(events.movements().at("b"), positionEntity(5, 6, 3, 4));
}

TEST_F(SocketClientDispatch, BadPayloadsAreLoggedAndDropped) {
  expectLogError("在线名单格式错误，已丢弃");
  expectLogError("移动消息格式错误，已丢弃");
  enterWorld("灵界");
  const struct {
    std::int32_t type;
    const char* payload;
  } cases[] = {
      {0, "not json"},   {0, R"({"nickName":"a","map":"灵界"})"},
      {0, "[1]"},        {0, R"([{"nickName":3,"map":"灵界"}])"},
      {1, "b,1,2,3"},    {1, "b,1,x,3,4"},
      {1, "b,1,2,3,4e"}, {1, "b,1,2,nan,4"},
      {1, ""},
  };
  for (const auto& c : cases) {
    engine::Log::Capture log;
    dispatch(c.type, c.payload);
    EXPECT_EQ(log.errors().size(), 1u) << c.payload;
  }
  EXPECT_TRUE(events.order().empty());
  EXPECT_TRUE(events.stored().empty());
}

TEST_F(SocketClientDispatch, MovementsWithoutARealmControllerAreDropped) {
  // The recorder still listens on the bus, so an empty order shows that nothing was raised.
  SocketClient::setRealm(nullptr);
  dispatch(1, "b,3,4,1,2");
  EXPECT_TRUE(events.order().empty());
}

TEST_F(SocketClientDispatch, ALeaveInTheRealmConcernsOnlyRosterPlayers) {
  enterWorld("灵界");
  events.addToRoster("b");
  dispatch(2, "nobody");
  dispatch(2, "b");
  play(0.1f);
  EXPECT_EQ(events.order(), (Order{"3 b"}));
  EXPECT_EQ(notice(), "");
}

TEST_F(SocketClientDispatch, ALeaveInTheMainCityShowsTheFarewellOnceOnTheMainThread) {
  enterWorld("主城");
  engine::Log::Capture log;
  std::thread receiver([] { SocketClient::Dispatch(message(2, "", "b")); });
  receiver.join();
  EXPECT_EQ(events.order(), (Order{"3 b"}));
  EXPECT_TRUE(log.contains(engine::Log::Level::Info, "b"));
  EXPECT_FALSE(log.contains(engine::Log::Level::Error, "b"));
  // Nothing shows until the main thread's next frame.
  EXPECT_EQ(notice(), "");
  driver.frame();
  EXPECT_EQ(notice(), "恭迎b道友离开主城");
}

TEST_F(SocketClientDispatch, ALeaveOutsideBothWorldsDoesNothing) {
  enterWorld("");
  // With b in the roster, the silence cannot be put down to an unknown player.
  events.addToRoster("b");
  dispatch(2, "b");
  play(0.1f);
  EXPECT_TRUE(events.order().empty());
  EXPECT_EQ(notice(), "");
}

TEST_F(SocketClientDispatch, OtherTypesAreOnlyLogged) {
  enterWorld("灵界");
  events.addToRoster("b");
  for (const std::int32_t type : {3, 4, 5, -1}) {
    engine::Log::Capture log;
    dispatch(type, "b");
    EXPECT_EQ(log.lines().size(), 1u) << type;
  }
  EXPECT_TRUE(events.order().empty());
}
