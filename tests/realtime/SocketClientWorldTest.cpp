#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include "Message.pb.h"
#include "platform/Log.h"
#include "realtime/RealtimeScene.h"
#include "realtime/SocketClient.h"
#include "support/Frames.h"
#include "support/ScopedWorld.h"

namespace {

using engine::Log;
using Order = std::vector<std::string>;

long countOf(const Order& order, const std::string& event) {
  return std::count(order.begin(), order.end(), event);
}

// Two clients of the real world server in this process. Both dispatch into the one bus, so
// an event that both clients cause is recorded twice.
class SocketClientWorld : public RealtimeScene {
 protected:
  void SetUp() override {
    RealtimeScene::SetUp();
    a.token = world.token("a");
    b.token = world.token("b");
    ASSERT_TRUE(a.Connect("127.0.0.1", world.port()));
    ASSERT_TRUE(b.Connect("127.0.0.1", world.port()));
  }

  // A client that stops reading meets the queue's bound sooner, under long movements sent fast.
  ScopedWorld world{[](WorldSettings& s) {
    s.sendQueueLimit = 256 * 1024;
    s.maxBody = s.maxMovement = 64 * 1024;
    s.movements = {1e9, 1e9};
  }};
  SocketClient a;
  SocketClient b;
};

}  // namespace

TEST_F(SocketClientWorld, PresenceMovementAndDepartureBetweenTwoClients) {
  enterWorld("主城");
  a.Send(message(0, "主城", "a"));
  ASSERT_TRUE(events.waitFor("4 a@主城"));
  // A nickname held by the other client is refused: no list comes of it.
  b.Send(message(0, "主城", "a"));
  b.Send(message(0, "主城", "b"));
  ASSERT_TRUE(events.waitFor("4 a@主城 b@主城", 2));

  enterWorld("灵界");
  a.Send(message(0, "灵界", "a"));
  b.Send(message(0, "灵界", "b"));
  ASSERT_TRUE(events.waitFor("4 a@灵界 b@灵界", 2));
  EXPECT_EQ(countOf(events.order(), "4 a@主城 a@主城"), 0);
  // Each newcomer to the realm is announced, after the list that brings it; both receive
  // threads may see the shared roster without it at the same moment, so once or twice.
  EXPECT_TRUE(events.waitFor("0 a"));
  EXPECT_TRUE(events.waitFor("0 b"));

  a.Send(message(1, "灵界", "a,12,7,0,0"));
  // A movement naming another player is dropped by the server.
  a.Send(message(1, "灵界", "b,1,1,0,0"));
  a.Send(message(1, "灵界", "a,5,5,12,7"));
  ASSERT_TRUE(eventually([&] { return events.stored().size() == 2; }));
  EXPECT_EQ(events.stored(), (Order{"a 12 7", "a 5 5"}));
  EXPECT_EQ(countOf(events.order(), "2 a 0 0"), 1);

  enterWorld("主城");
  a.Disconnect();
  ASSERT_TRUE(events.waitFor("3 a"));
  driver.frame();
  EXPECT_EQ(notice(), "恭迎a道友离开主城");
  EXPECT_EQ(countOf(events.order(), "3 a"), 1);
}

TEST_F(SocketClientWorld, ALeaveMessageIsAnnouncedToTheOthers) {
  enterWorld("主城");
  a.Send(message(0, "主城", "a"));
  b.Send(message(0, "主城", "b"));
  ASSERT_TRUE(events.waitFor("4 a@主城 b@主城", 2));
  b.Send(message(2, "主城", "b"));
  ASSERT_TRUE(events.waitFor("3 b"));
  play(0.05f);
  EXPECT_EQ(notice(), "恭迎b道友离开主城");
  // b is off the list from then on.
  a.Send(message(0, "灵界", "a"));
  EXPECT_TRUE(events.waitFor("4 a@灵界", 2));
}

TEST_F(SocketClientWorld, AClientThatStopsReadingIsClosedAndTheOthersGoOn) {
  enterWorld("灵界");
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // b's receive thread stops in its first movement's listener, so b reads no more.
  events.whilePlacing = [released] { released.wait(); };
  a.Send(message(0, "灵界", "a"));
  b.Send(message(0, "灵界", "b"));
  ASSERT_TRUE(events.waitFor("4 a@灵界 b@灵界", 2));

  Log::Capture log;
  const std::string padding(60000, 'p');
  for (int i = 0; i < 400 && countOf(events.order(), "3 b") == 0; ++i) {
    a.Send(message(1, "灵界", "a,1,1,0,0," + std::to_string(i) + padding));
    ASSERT_TRUE(a.IsConnected()) << i;
  }
  // The server closed b and told a, whose receive thread was never held up.
  EXPECT_TRUE(events.waitFor("3 b"));
  release.set_value();
  EXPECT_TRUE(eventually([&] { return log.contains(Log::Level::Info, "与服务器的连接已断开"); }));
  EXPECT_EQ(countOf(events.order(), "2 a 0 0"), 1);
}
