#include <httplib.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/Eventually.h"
#include "support/MetricsText.h"
#include "support/ScopedWorld.h"
#include "support/WorldClient.h"

namespace {

const std::string kSecret = "world-scrape-secret";

void metered(WorldSettings& settings) {
  settings.metricsPort = 0;
  settings.metricsToken = kSecret;
  settings.node = "node-a";
}

struct Scrape {
  int status = 0;
  std::string body;
};

Scrape scrape(const ScopedWorld& world, const std::string& path, const httplib::Headers& headers) {
  httplib::Client client("127.0.0.1", world.metricsPort());
  const auto result = client.Get(path, headers);
  return result ? Scrape{result->status, result->body} : Scrape{};
}

MetricsText metricsOf(const ScopedWorld& world) {
  const Scrape page = scrape(world, "/metrics", {{"Authorization", "Bearer " + kSecret}});
  EXPECT_EQ(page.status, 200);
  MetricsText text(page.body);
  EXPECT_EQ(text.problems(), "") << page.body;
  return text;
}

double valueOf(const ScopedWorld& world, const std::string& name,
               const std::map<std::string, std::string>& labels) {
  return metricsOf(world).value(name, labels).value_or(-1);
}

std::unique_ptr<WorldClient> entered(ScopedWorld& world, const std::string& map,
                                     const std::string& nickName, int receiveBuffer = 0) {
  auto client = std::make_unique<WorldClient>(world.port(), receiveBuffer);
  EXPECT_TRUE(client->authenticate(world.token(nickName)));
  EXPECT_TRUE(client->send(0, map, nickName));
  EXPECT_TRUE(client->receiveType(0));
  return client;
}

}  // namespace

// The node counts its connections and the players in each world, the frames it relays and
// those a connection sent past its limits; a closed connection counts down.
TEST(WorldServerMetrics, CountConnectionsPlayersAndFrames) {
  ScopedWorld world([](WorldSettings& s) {
    metered(s);
    s.movements = {0.001, 1};  // one movement, then none for a long while
  });
  auto a = entered(world, "灵界", "a");
  auto b = entered(world, "灵界", "b");
  auto c = entered(world, "主城", "c");
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(a->send(1, "灵界", "a,1,1,0," + std::to_string(i)));
  }
  ASSERT_TRUE(b->receiveType(1)) << "the first movement is relayed";
  const std::map<std::string, std::string> node = {{"node", "node-a"}};
  EXPECT_TRUE(eventually([&] {
    return valueOf(world, "lingqi_world_frames_dropped_total",
                   {{"node", "node-a"}, {"reason", "limits"}}) == 4;
  }));

  const MetricsText metrics = metricsOf(world);
  EXPECT_EQ(metrics.value("lingqi_world_connections", node), 3);
  EXPECT_EQ(metrics.value("lingqi_world_players", {{"world", "灵界"}, {"node", "node-a"}}), 2);
  EXPECT_EQ(metrics.value("lingqi_world_players", {{"world", "主城"}, {"node", "node-a"}}), 1);
  // The movement to b, and presence lists to everyone.
  EXPECT_GE(metrics.value("lingqi_world_frames_relayed_total", node), 4);
  EXPECT_EQ(metrics.value("lingqi_world_send_queues_cut_total", node), 0);

  c->close();
  EXPECT_TRUE(eventually([&] {
    return valueOf(world, "lingqi_world_connections", node) == 2 &&
           valueOf(world, "lingqi_world_players", {{"world", "主城"}, {"node", "node-a"}}) == 0;
  }));
}

// A connection that lets its send queue fill is cut off, and the frame that did not fit is
// counted as dropped.
TEST(WorldServerMetrics, CountSendQueuesCutOff) {
  ScopedWorld world([](WorldSettings& s) {
    metered(s);
    s.sendQueueLimit = 64 * 1024;
    s.maxBody = s.maxMovement = 64 * 1024;
    s.movements = {1e9, 1e9};
  });
  auto sender = entered(world, "灵界", "s");
  auto slow = entered(world, "灵界", "slow", 4096);
  const std::string padding(60000, 'p');
  // Far more than the kernel's buffers and the queue hold, while slow reads nothing.
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(sender->send(1, "灵界", "s,1,1,0," + std::to_string(i) + padding));
  }
  const std::map<std::string, std::string> node = {{"node", "node-a"}};
  EXPECT_TRUE(
      eventually([&] { return valueOf(world, "lingqi_world_send_queues_cut_total", node) == 1; }));
  EXPECT_GE(metricsOf(world).value("lingqi_world_frames_dropped_total",
                                   {{"node", "node-a"}, {"reason", "queue"}}),
            1);
  EXPECT_TRUE(slow->closedByServer());
}

// Only GET /metrics with the operators' secret is answered; the listener answers nothing else.
TEST(WorldServerMetrics, OnlyTheOperatorsSecretOpensThePage) {
  ScopedWorld world(metered);
  struct Case {
    const char* what;
    const char* path;
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {"the secret", "/metrics", {{"Authorization", "Bearer " + kSecret}}, 200},
      {"no header", "/metrics", {}, 404},
      {"a wrong secret", "/metrics", {{"Authorization", "Bearer world-scrape-secreT"}}, 404},
      {"another path", "/health", {{"Authorization", "Bearer " + kSecret}}, 404},
  };
  for (const Case& c : cases) {
    const Scrape page = scrape(world, c.path, c.headers);
    EXPECT_EQ(page.status, c.status) << c.what;
    EXPECT_EQ(page.body.find("lingqi_world") != std::string::npos, c.status == 200) << c.what;
  }
}

// The node names itself at start in one line: its id, commit, pid and both its ports.
TEST(WorldServerMetrics, TheNodeNamesItselfAtStart) {
  // The sink is added before the node's threads start and taken out after they end: the
  // logger's list of sinks is not guarded.
  const auto lines = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
  spdlog::default_logger()->sinks().push_back(lines);
  std::string listening;
  {
    ScopedWorld world(metered);
    listening = " listening=tcp://127.0.0.1:" + std::to_string(world.port()) +
                ",http://127.0.0.1:" + std::to_string(world.metricsPort()) + "/metrics";
  }
  spdlog::default_logger()->sinks().pop_back();
  std::string identity;
  for (const std::string& line : lines->last_formatted()) {
    if (line.find("lingqi-world node=") != std::string::npos) {
      identity = line;
    }
  }
  for (const std::string& part : {std::string("lingqi-world node=node-a commit="),
                                  " pid=" + std::to_string(getpid()), listening}) {
    EXPECT_NE(identity.find(part), std::string::npos) << part << " in: " << identity;
  }
}
