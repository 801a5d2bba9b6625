#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/Eventually.h"
#include "support/ScopedRedis.h"
#include "support/ScopedServer.h"
#include "support/WorldClient.h"
#include "support/WorldProgram.h"
#include "world/WorldServer.h"
#include "world/WorldSettings.h"

namespace {

// World nodes in-process on one Redis, asking one game server whose a token is. Shared by the
// tests of this file: each uses nicknames of its own.
class WorldCluster : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    redis_ = new ScopedRedis;
    game_ = new ScopedServer([](ServerSettings& s) { s.registrationsPerAddress = {1e9, 1e9}; });
    for (auto& node : nodes_) {
      node = startNode(failures_).release();
    }
  }
  // A suite whose set-up reported a failure would only be skipped: each test fails instead.
  void SetUp() override {
    ASSERT_TRUE(redis_->running()) << "redis-server did not start";
    ASSERT_TRUE(failures_.empty()) << failures_;
  }
  static void TearDownTestSuite() {
    for (auto& node : nodes_) {
      delete node;
    }
    delete game_;
    delete redis_;
  }

  // A node that did not start leaves why in failures.
  static std::unique_ptr<WorldServer> startNode(std::string& failures) {
    WorldSettings settings;
    settings.port = 0;
    settings.gameServer = game_->url();
    settings.redis = redis_->url();
    auto node = std::make_unique<WorldServer>(settings);
    std::string error;
    if (!node->start(error)) {
      failures += error + "\n";
    }
    return node;
  }

  static std::string token(const std::string& nickName) {
    static int accounts = 0;
    return game_->newPlayer("cluster" + std::to_string(++accounts), nickName);
  }

  // A connection of the player with the token to the node, entered into the map: returns once
  // the node has sent a presence list naming the player and the others.
  static std::unique_ptr<WorldClient> enterAt(unsigned short port, const std::string& token,
                                              const std::string& map, const std::string& nickName,
                                              const std::vector<std::string>& others = {}) {
    auto client = std::make_unique<WorldClient>(port);
    EXPECT_TRUE(client->authenticate(token));
    EXPECT_TRUE(client->send(0, map, nickName));
    std::vector<std::string> names = others;
    names.push_back(nickName);
    EXPECT_TRUE(listNaming(*client, names)) << nickName << " did not enter";
    return client;
  }
  static std::unique_ptr<WorldClient> enter(int node, const std::string& map,
                                            const std::string& nickName,
                                            const std::vector<std::string>& others = {}) {
    return enterAt(nodes_[node]->port(), token(nickName), map, nickName, others);
  }

  // Reads presence lists until one names every player, in any world: that list; none when no
  // list does in time.
  static std::optional<std::string> listNaming(
      WorldClient& client, const std::vector<std::string>& names,
      std::chrono::milliseconds limit = std::chrono::seconds(8)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto list = client.receiveType(0, std::chrono::milliseconds(500));
      if (!list) {
        continue;
      }
      bool all = true;
      for (const std::string& name : names) {
        all = all && list->msg().find("\"nickName\":\"" + name + "\"") != std::string::npos;
      }
      if (all) {
        return list->msg();
      }
    }
    return std::nullopt;
  }

  static ScopedRedis* redis_;
  static ScopedServer* game_;
  // Why nodes did not start.
  static std::string failures_;
  static WorldServer* nodes_[2];
};

ScopedRedis* WorldCluster::redis_ = nullptr;
ScopedServer* WorldCluster::game_ = nullptr;
std::string WorldCluster::failures_;
WorldServer* WorldCluster::nodes_[2] = {};

std::string nextMove(WorldClient& client) {
  const auto moved = client.receiveType(1);
  return moved ? moved->msg() : "(none)";
}

}  // namespace

TEST_F(WorldCluster, PlayersOnTwoNodesSeeEachOtherWalkAndLeave) {
  struct Case {
    const char* how;
    std::int32_t type;  // what the leaving player sends; -1 closes the connection
    const char* map;
  };
  const std::vector<Case> cases = {
      {"closing the connection", -1, ""},
      {"a leave message", 2, "主城"},
      {"going back to the main city", 0, "主城"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const std::string a = "wa" + std::to_string(round);
    const std::string b = "wb" + std::to_string(round);
    const std::string near = "wn" + std::to_string(round);
    auto onFirst = enter(0, "灵界", a);
    auto beside = enter(0, "灵界", near, {a});
    auto onSecond = enter(1, "灵界", b, {a, near});
    ASSERT_TRUE(listNaming(*onFirst, {a, near, b}));

    // A sender's moves arrive in the order sent, on its own node once, and on the other.
    const std::vector<std::string> moves = {a + ",1,2,0,0", a + ",3,4,1,2", a + ",5,6,3,4"};
    for (const std::string& move : moves) {
      ASSERT_TRUE(onFirst->send(1, "灵界", move));
    }
    for (const std::string& move : moves) {
      EXPECT_EQ(nextMove(*onSecond), move);
      EXPECT_EQ(nextMove(*beside), move);
    }
    // Sent once the first node's moves went through Redis, so it comes after any echo of them.
    ASSERT_TRUE(onSecond->send(1, "灵界", b + ",7,7,0,0"));
    EXPECT_EQ(nextMove(*onFirst), b + ",7,7,0,0");
    EXPECT_EQ(nextMove(*beside), b + ",7,7,0,0");

    if (c.type < 0) {
      onFirst->close();
    } else {
      ASSERT_TRUE(onFirst->send(c.type, c.map, a));
    }
    for (WorldClient* other : {onSecond.get(), beside.get()}) {
      const auto gone = other->receiveType(2);
      ASSERT_TRUE(gone);
      EXPECT_EQ(gone->msg(), a);
    }
    ++round;
  }
}

TEST_F(WorldCluster, ANicknameHeldOnOneNodeIsRefusedOnTheOther) {
  const std::string heldToken = token("nheld");
  auto holder = enterAt(nodes_[0]->port(), heldToken, "主城", "nheld");
  WorldClient second(nodes_[1]->port());
  ASSERT_TRUE(second.authenticate(heldToken));
  ASSERT_TRUE(second.send(0, "灵界", "nheld"));
  // Presence lists go only to connections whose token was accepted: once the second connection
  // gets one, its entering has been asked of Redis.
  int probes = 0;
  ASSERT_TRUE(eventually(
      [&] {
        auto probe = enter(1, "主城", "nprobe" + std::to_string(++probes));
        return second.receiveType(0, std::chrono::milliseconds(300)).has_value();
      },
      [] {}));
  // Asked after it, so answered after it: this list shows whom the second node let in.
  WorldClient late(nodes_[1]->port());
  ASSERT_TRUE(late.authenticate(token("nlate")));
  ASSERT_TRUE(late.send(0, "主城", "nlate"));
  const auto list = listNaming(late, {"nlate"});
  ASSERT_TRUE(list);
  EXPECT_NE(list->find(R"({"map":"主城","nickName":"nheld"})"), std::string::npos) << *list;
  EXPECT_EQ(list->find(R"({"map":"灵界","nickName":"nheld"})"), std::string::npos) << *list;
}

TEST_F(WorldCluster, AMovementNamingAnotherPlayerIsDroppedByItsNode) {
  auto watcher = enter(0, "灵界", "mwatch");
  auto spoofer = enter(1, "灵界", "mspoof", {"mwatch"});
  ASSERT_TRUE(listNaming(*watcher, {"mwatch", "mspoof"}));
  ASSERT_TRUE(spoofer->send(1, "灵界", "mwatch,1,1,1,1"));
  ASSERT_TRUE(spoofer->send(1, "灵界", "mspoof,2,2,2,2"));
  EXPECT_EQ(nextMove(*watcher), "mspoof,2,2,2,2");
}

TEST_F(WorldCluster, AKilledNodesPlayersAreAnnouncedGoneOnTheOthers) {
  WorldProgram program({"--game-server", game_->url(), "--redis", redis_->url()});
  ASSERT_NE(program.port(), 0) << program.firstLine();
  auto stays = enter(0, "主城", "kstay");
  auto doomed = enterAt(program.port(), token("kgone"), "灵界", "kgone");
  ASSERT_TRUE(listNaming(*stays, {"kstay", "kgone"}));

  program.stop(SIGKILL);
  // Its heartbeat lapses after 2 s and the survivors look every 500 ms, so the departure comes
  // in about 2.5 s; the wait is generous for a loaded machine.
  const auto gone = stays->receiveType(2, std::chrono::seconds(15));
  ASSERT_TRUE(gone) << "no departure";
  EXPECT_EQ(gone->msg(), "kgone");
  EXPECT_EQ(gone->map(), "灵界");
}

TEST_F(WorldCluster, AfterRedisRestartsTheNodesRebuildPresenceAndRelay) {
  auto a = enter(0, "灵界", "za");
  auto b = enter(1, "灵界", "zb");
  ASSERT_TRUE(listNaming(*a, {"za", "zb"}));

  redis_->kill();
  ASSERT_TRUE(redis_->start());

  // Moves cross again once both nodes have subscribed anew.
  int sent = 0;
  EXPECT_TRUE(eventually(
      [&] {
        const std::string move = "zb," + std::to_string(++sent) + ",0,0,0";
        b->send(1, "灵界", move);
        const auto moved = a->receiveType(1, std::chrono::milliseconds(200));
        return moved && moved->msg() == move;
      },
      [] {}, std::chrono::seconds(10)));
  // Redis holds both players again: a node that joins now lists them.
  EXPECT_TRUE(eventually(
      [&] {
        std::string failure;
        auto late = startNode(failure);
        EXPECT_EQ(failure, "");
        const std::string c = "zc" + std::to_string(++sent);
        WorldClient client(late->port());
        client.authenticate(token(c));
        client.send(0, "主城", c);
        return listNaming(client, {c, "za", "zb"}, std::chrono::milliseconds(1000)).has_value();
      },
      [] {}, std::chrono::seconds(10)));
}
