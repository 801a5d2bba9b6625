/*
 * Runs real game server processes behind a real HAProxy and checks where calls are sent and what
 * survives the loss of a process. Calls go to HAProxy's port, and the node header in each reply
 * tells which process answered. The fixture starts the cluster first, then HAProxy with the
 * cluster's addresses, and waits until both servers are reported up; before that, routing would
 * prove nothing. Progress is then followed in two ways: through the replies, and through the
 * status HAProxy gives for each server. The last test sets up its own cluster of one process with
 * a tighter registration limit.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "rules/LowestRoll.h"
#include "support/Eventually.h"
#include "support/GameCluster.h"
#include "support/PostFrom.h"
#include "support/ScopedHaproxy.h"

using nlohmann::json;

namespace {

// A reply through HAProxy and the process that gave it.
struct Served {
  // Stays 0, with a null body and an empty node, when no reply came back at all.
  int status = 0;
  json body;
  std::string node;
};

// Two lingqi-server programs on one PostgreSQL database behind HAProxy, configured from the
// cluster's template; calls go to HAProxy's address.
class HaproxyFront : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cluster_.ready());
    // HAProxy's configuration needs the addresses of the game servers, so the cluster has to be
    // ready before it is made.
    haproxy_ = std::make_unique<ScopedHaproxy>(cluster_.addresses());
    ASSERT_TRUE(haproxy_->error().empty()) << haproxy_->error();
    // Both are up once their health checks answered.
    ASSERT_TRUE(eventually([&] { return state("game1") == "UP" && state("game2") == "UP"; }));
  }

  std::string state(const std::string& server) const { return haproxy_->stats(server)["status"]; }

  // Over one kept-alive connection, as the game's client calls.
  Served post(const std::string& path, const json& body, const std::string& token = "") {
    // Made on the first call because HAProxy's port is known only after SetUp. Later calls reuse
    // the client and its connection, whichever player they are for.
    if (!client_) {
      client_ = std::make_unique<httplib::Client>("127.0.0.1", haproxy_->port());
      client_->set_keep_alive(true);
    }
    httplib::Headers headers;
    if (!token.empty()) {
      headers.emplace("Authorization", "Bearer " + token);
    }
    auto result = client_->Post(path, headers, body.dump(), "application/json");
    if (!result) {
      return {};
    }
    return {result->status, json::parse(result->body, nullptr, false),
            result->get_header_value("X-Lingqi-Node")};
  }
  // The same body serves to register and to log in.
  static json account(const std::string& name) {
    return {{"username", name}, {"password", "secret1"}, {"confirmPassword", "secret1"}};
  }

  GameCluster cluster_{2, {"--register-limit", "100", "--trusted-proxy", "127.0.0.1"}};
  std::unique_ptr<ScopedHaproxy> haproxy_;
  std::unique_ptr<httplib::Client> client_;
};

}  // namespace

TEST_F(HaproxyFront, EachPlayerStaysOnOneProcessAndTokenlessCallsGoRoundRobin) {
  std::set<std::string> tokenless;
  std::vector<std::string> tokens;
  for (int i = 0; i < 4; ++i) {
    const std::string name = "player" + std::to_string(i);
    const Served registered = post("/register", account(name));
    const Served loggedIn = post("/login", account(name));
    ASSERT_EQ(loggedIn.body.value("code", 0), 200) << loggedIn.body.dump();
    // Four players make eight calls without a token. Collecting the nodes in a set shows that both
    // processes took part, without fixing which call went where.
    tokenless.insert({registered.node, loggedIn.node});
    tokens.push_back(loggedIn.body.value("token", ""));
  }
  EXPECT_EQ(tokenless, (std::set<std::string>{"game1", "game2"}));
  for (const std::string& token : tokens) {
    const Served created =
        post("/system/user/editGame", lowestRoll("玩家" + token.substr(0, 4)), token);
    ASSERT_EQ(created.body.value("code", 0), 200) << created.body.dump();
    // All players share one client connection, so staying on one process can't be a result of the
    // connection; it has to follow the token. Each player's four calls are compared with the node
    // that created the character.
    for (int call = 0; call < 4; ++call) {
      const Served ad = post("/system/user/adRecord", {{"adCheck", true}}, token);
      EXPECT_EQ(ad.body.value("code", 0), 200);
      EXPECT_EQ(ad.node, created.node) << "call " << call;
    }
  }
}

TEST_F(HaproxyFront, AKilledProcessIsTakenOutAndItsPlayersGoOnWithoutLosingAWrite) {
  // Players until one lives on each process; each watches an ad, a write that is acknowledged.
  std::map<std::string, std::string> onNode;
  // Which process a token leads to isn't known beforehand, so players are added until both are
  // covered, with 32 as the bound. Each of them records one ad, leaving a count of 1.
  for (int i = 0; onNode.size() < 2 && i < 32; ++i) {
    const std::string name = "player" + std::to_string(i);
    post("/register", account(name));
    const std::string token = post("/login", account(name)).body.value("token", "");
    const Served created =
        post("/system/user/editGame", lowestRoll("玩家" + std::to_string(i)), token);
    ASSERT_EQ(created.body.value("code", 0), 200) << created.body.dump();
    ASSERT_EQ(post("/system/user/adRecord", {{"adCheck", true}}, token).body.value("code", 0), 200);
    // Does nothing if the node already has a player, so the first one found for each node is kept.
    onNode.emplace(created.node, token);
  }
  ASSERT_EQ(onNode.size(), 2u);

  // SIGKILL can't be caught, so the process gets no chance to write anything out on its way down.
  // What it acknowledged must already be in the database.
  const int status = cluster_.program(0).stop(SIGKILL);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  // Its player's next call, before the health checks have noticed, is sent to the other.
  for (const auto& [node, token] : onNode) {
    // One of the two players had been served by the killed process and must be moved to the other;
    // the second was on game2 from the start and must notice nothing.
    const Served ad = post("/system/user/adRecord", {{"adCheck", true}}, token);
    EXPECT_EQ(ad.status, 200) << "a player of " << node;
    EXPECT_EQ(ad.body.value("code", 0), 200) << ad.body.dump();
    // One ad before the kill and one after it make 2. A lost write would give 1, and a call
    // carried out twice would give 3.
    EXPECT_EQ(ad.body["data"].value("adCount", 0), 2) << "a player of " << node;
    EXPECT_EQ(ad.node, "game2");
  }
  // Compares only the start of the status, as HAProxy may add check progress after the word.
  EXPECT_TRUE(eventually([&] { return state("game1").rfind("DOWN", 0) == 0; })) << state("game1");
  EXPECT_EQ(state("game2"), "UP");
}

// Every connection reaches the game servers from HAProxy: without the forwarded client address
// one player's registrations would use up everyone's allowance.
TEST(HaproxyFrontLimits, EachClientAddressHasItsOwnAllowanceBehindTheBalancer) {
  // With an allowance of a single registration per client address, the second attempt from the
  // same address already shows the limit.
  GameCluster cluster{1, {"--register-limit", "1", "--trusted-proxy", "127.0.0.1"}};
  ASSERT_TRUE(cluster.ready());
  ScopedHaproxy haproxy(cluster.addresses());
  ASSERT_TRUE(haproxy.error().empty()) << haproxy.error();
  ASSERT_TRUE(eventually([&] { return haproxy.stats("game1")["status"] == "UP"; }));
  const auto registration = [&](const char* source, const std::string& name) {
    return postFrom(source, haproxy.port(), "/register",
                    {{"username", name}, {"password", "secret1"}, {"confirmPassword", "secret1"}})
        .value("code", 0);
  };
  // The first address uses up its allowance of 1, so its second registration gets 429. The third
  // call comes from another address and must pass; if the server counted HAProxy's own address, it
  // would be refused too.
  EXPECT_EQ(registration("127.0.0.2", "first"), 200);
  EXPECT_EQ(registration("127.0.0.2", "second"), 429);
  EXPECT_EQ(registration("127.0.0.3", "neighbour"), 200);
}
