#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <memory>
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
      node = startNode().release();
    }
  }
  static void TearDownTestSuite() {
    for (auto& node : nodes_) {
      delete node;
    }
    delete game_;
    delete redis_;
  }

  static std::unique_ptr<WorldServer> startNode() {
    WorldSettings settings;
    settings.port = 0;
    settings.gameServer = game_->url();
    settings.redis = redis_->url();
    auto node = std::make_unique<WorldServer>(settings);
    std::string error;
    EXPECT_TRUE(node->start(error)) << error;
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

  // Reads presence lists until one names every player, in any world; false when none does in
  // time.
  static bool listNaming(WorldClient& client, const std::vector<std::string>& names,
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
        return true;
      }
    }
    return false;
  }

  static ScopedRedis* redis_;
  static ScopedServer* game_;
  static WorldServer* nodes_[2];
};

ScopedRedis* WorldCluster::redis_ = nullptr;
ScopedServer* WorldCluster::game_ = nullptr;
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
    const std::string b = "wb" + std::to_string(round++);
    auto onFirst = enter(0, "灵界", a);
    auto onSecond = enter(1, "灵界", b, {a});
    ASSERT_TRUE(listNaming(*onFirst, {a, b}));

    // A sender's moves arrive in the order sent, both ways.
    for (const char* move : {",1,2,0,0", ",3,4,1,2", ",5,6,3,4"}) {
      ASSERT_TRUE(onFirst->send(1, "灵界", a + move));
    }
    ASSERT_TRUE(onSecond->send(1, "灵界", b + ",7,7,0,0"));
    EXPECT_EQ(nextMove(*onSecond), a + ",1,2,0,0");
    EXPECT_EQ(nextMove(*onSecond), a + ",3,4,1,2");
    EXPECT_EQ(nextMove(*onSecond), a + ",5,6,3,4");
    EXPECT_EQ(nextMove(*onFirst), b + ",7,7,0,0");

    if (c.type < 0) {
      onFirst->close();
    } else {
      ASSERT_TRUE(onFirst->send(c.type, c.map, a));
    }
    const auto gone = onSecond->receiveType(2);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->msg(), a);
  }
}

TEST_F(WorldCluster, ANodeRelaysNothingItsOwnRulesRefuse) {
  struct Case {
    const char* what;
    // Whether the second connection is the first player's own, on the other node.
    bool sameToken;
    const char* bad;
  };
  const std::vector<Case> cases = {
      {"a nickname held on the other node", true, ",1,1,1,1"},
      {"a movement naming another player", false, ",1,1,1,1"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string held = "rh" + std::to_string(round);
    const std::string honest = "ro" + std::to_string(round);
    const std::string other = "rx" + std::to_string(round++);
    const std::string heldToken = token(held);
    auto watcher = enterAt(nodes_[0]->port(), heldToken, "灵界", held);
    auto fair = enter(1, "灵界", honest);
    ASSERT_TRUE(listNaming(*watcher, {held, honest}));

    WorldClient second(nodes_[1]->port());
    ASSERT_TRUE(second.authenticate(c.sameToken ? heldToken : token(other)));
    ASSERT_TRUE(second.send(0, "灵界", c.sameToken ? held : other));
    if (!c.sameToken) {
      ASSERT_TRUE(listNaming(second, {other}));
    }
    // Either way the second connection moves as the held player; only the honest move, sent
    // after it from the same node, may cross.
    ASSERT_TRUE(second.send(1, "灵界", held + c.bad));
    ASSERT_TRUE(fair->send(1, "灵界", honest + ",2,2,2,2"));
    EXPECT_EQ(nextMove(*watcher), honest + ",2,2,2,2");
  }
}

TEST_F(WorldCluster, AKilledNodesPlayersAreAnnouncedGoneOnTheOthers) {
  WorldProgram program({"--game-server", game_->url(), "--redis", redis_->url()});
  ASSERT_NE(program.port(), 0) << program.firstLine();
  auto stays = enter(0, "主城", "kstay");
  auto doomed = enterAt(program.port(), token("kgone"), "灵界", "kgone");
  ASSERT_TRUE(listNaming(*stays, {"kstay", "kgone"}));

  program.stop(SIGKILL);
  const auto gone = stays->receiveType(2, std::chrono::milliseconds(5000));
  ASSERT_TRUE(gone) << "no departure within 5 s";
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
        auto late = startNode();
        const std::string c = "zc" + std::to_string(++sent);
        WorldClient client(late->port());
        client.authenticate(token(c));
        client.send(0, "主城", c);
        return listNaming(client, {c, "za", "zb"}, std::chrono::milliseconds(1000));
      },
      [] {}, std::chrono::seconds(10)));
}
