/*
 * Sends requests to a running server, then reads its /metrics page and checks the numbers, the
 * labels and who may see it. A test sets the secret through withSecret when it creates the server,
 * makes its traffic, and calls metricsOf, which presents the same secret and returns the parsed
 * samples. The raw scrape beneath it also serves the requests that should be refused. Many counts
 * are exact, so traffic must come before the scrape, and a request added to a test can change what
 * it expects.
 */
#include <httplib.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "server/StoreEngine.h"
#include "support/MetricsText.h"
#include "support/ScopedServer.h"

namespace {

// The "wrong secret" case below repeats this value with only the last character changed. Change
// the two together, or that case no longer tests a near miss.
const std::string kSecret = "operators-only-7f3a";

// A status of 0 means that no reply came; no HTTP answer has it, so it fails each status check
// here.
struct Scrape {
  int status = 0;
  std::string contentType;
  std::string body;
};

Scrape scrape(const ScopedServer& server, const std::string& method,
              const httplib::Headers& headers) {
  httplib::Client client("127.0.0.1", server.port());
  // Any method other than "GET" is sent as a POST with an empty body.
  auto result = method == "GET" ? client.Get("/metrics", headers)
                                : client.Post("/metrics", headers, "", "text/plain");
  if (!result) {
    return {};
  }
  return {result->status, result->get_header_value("Content-Type"), result->body};
}

// The server must have been set up with withSecret, or the page is a 404. The checks are EXPECTs,
// so a bad page is still parsed and returned, and the caller's own checks run on it.
MetricsText metricsOf(const ScopedServer& server) {
  Scrape page = scrape(server, "GET", {{"Authorization", "Bearer " + kSecret}});
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.contentType, "text/plain; version=0.0.4; charset=utf-8");
  MetricsText text(page.body);
  EXPECT_EQ(text.problems(), "") << page.body;
  return text;
}

void withSecret(ServerSettings& settings) {
  settings.metricsToken = kSecret;
}

class GameServerMetricsOnEachStore : public ::testing::TestWithParam<StoreEngine> {};

INSTANTIATE_TEST_SUITE_P(Engines, GameServerMetricsOnEachStore, everyStoreEngine(),
                         storeEngineName);

}  // namespace

// Requests are counted by their route and status, their latency lands in the route's
// histogram, and the store counts the commits that kept their changes.
TEST_P(GameServerMetricsOnEachStore, CountRequestsLatencyAndCommits) {
  // The path already in settings is the input to databaseOn, whose result replaces it, so each
  // engine gets its own form of the test's database.
  ScopedServer server([engine = GetParam()](ServerSettings& settings) {
    withSecret(settings);
    settings.databasePath = databaseOn(engine, settings.databasePath);
  });
  const std::string token = server.newPlayer("metered", "青云子");
  // These three requests are the 3 expected below, both in the request counter and in the latency
  // histogram's count.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(server.get("/health").status, 200);
  }
  ASSERT_EQ(server.get("/nowhere").status, 404);
  server.advance(5);
  server.post("/system/user/sumExp", {{"level", -1}, {"levelName", ""}, {"hasExp", 0}}, token);

  const MetricsText metrics = metricsOf(server);
  const std::string store = GetParam() == StoreEngine::sqlite ? "sqlite" : "postgresql";
  EXPECT_EQ(metrics.value("lingqi_http_requests_total", {{"route", "/health"}, {"status", "200"}}),
            3);
  EXPECT_EQ(metrics.value("lingqi_http_requests_total", {{"route", "other"}, {"status", "404"}}),
            1);
  EXPECT_EQ(metrics.value("lingqi_http_requests_total",
                          {{"route", "/system/user/sumExp"}, {"status", "200"}}),
            1);
  EXPECT_EQ(metrics.value("lingqi_http_request_duration_seconds_count", {{"route", "/health"}}), 3);
  EXPECT_GT(metrics.value("lingqi_http_request_duration_seconds_sum", {{"route", "/health"}}), 0);
  EXPECT_GE(metrics.value("lingqi_http_connections"), 1) << "the scrape's own connection";
  // The registration, the login, the creation and the tick each kept a change.
  EXPECT_GE(metrics.value("lingqi_store_commits_total", {{"store", store}, {"outcome", "kept"}}),
            2);
  EXPECT_EQ(metrics.value("lingqi_store_commits_total", {{"store", store}, {"outcome", "failed"}}),
            0);
  EXPECT_GE(metrics.value("lingqi_store_commit_batch_size_sum", {{"store", store}}), 4);
  if (GetParam() == StoreEngine::postgres) {
    EXPECT_GT(
        metrics.value("lingqi_store_transactions_total", {{"store", store}, {"outcome", "ok"}}), 0);
  }
}

// A hostile client's made-up paths all count as "other": the label set stays that of the route
// table, and nothing the client sent appears on the page.
TEST(GameServerMetrics, MadeUpPathsLeaveTheRouteLabelsBounded) {
  ScopedServer server(withSecret);
  // Taken before any made-up path is sent. The histogram's routes, "other" among them, must
  // already be listed by then, since the same set is expected afterwards.
  const std::set<std::string> before =
      metricsOf(server).labelValues("lingqi_http_request_duration_seconds_count", "route");
  for (int i = 0; i < 200; ++i) {
    const std::string made = "/made-up-" + std::to_string(i);
    server.get(made);
    // A second shape of unknown path, under a prefix that real routes use and with a made-up
    // token.
    server.post("/system" + made, nlohmann::json::object(), std::string(64, 'a'));
  }
  const MetricsText after = metricsOf(server);
  EXPECT_EQ(after.labelValues("lingqi_http_request_duration_seconds_count", "route"), before);
  EXPECT_EQ(after.labelValues("lingqi_http_requests_total", "route"), before);
  // 200 rounds of one GET and one POST make 400. The count is exact, so the scrapes themselves
  // must not be counted under "other".
  EXPECT_EQ(after.value("lingqi_http_request_duration_seconds_count", {{"route", "other"}}), 400);
  // Looks through the label values of every sample, not just the route labels compared above, for
  // the text that all the invented paths share.
  for (const auto& sample : after.samples()) {
    for (const auto& [label, value] : sample.labels) {
      EXPECT_EQ(value.find("made-up"), std::string::npos) << sample.name;
    }
  }
}

// Only a GET with the operators' secret sees the page; every other request meets the same 404
// as an unknown path, and with no secret set nobody sees it.
TEST(GameServerMetrics, OnlyTheOperatorsSecretOpensThePage) {
  ScopedServer guarded(withSecret);
  ScopedServer open;
  struct Case {
    const char* what;
    // Held by reference, so both servers have to be declared before the table and outlive it.
    const ScopedServer& server;
    const char* method;
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {"the secret", guarded, "GET", {{"Authorization", "Bearer " + kSecret}}, 200},
      {"no header", guarded, "GET", {}, 404},
      {"a wrong secret", guarded, "GET", {{"Authorization", "Bearer operators-only-7f3b"}}, 404},
      {"the secret cut short",
       guarded,
       "GET",
       {{"Authorization", "Bearer " + kSecret.substr(0, 10)}},
       404},
      {"the secret and more", guarded, "GET", {{"Authorization", "Bearer " + kSecret + "x"}}, 404},
      {"the secret without its scheme", guarded, "GET", {{"Authorization", kSecret}}, 404},
      {"the secret on a POST", guarded, "POST", {{"Authorization", "Bearer " + kSecret}}, 404},
      {"no secret set", open, "GET", {{"Authorization", "Bearer "}}, 404},
  };
  for (const Case& c : cases) {
    const Scrape page = scrape(c.server, c.method, c.headers);
    EXPECT_EQ(page.status, c.status) << c.what;
    // Compares two truths: the metric prefix must be in the body when 200 is expected and absent
    // when 404 is, so a refusal that still carried the page would fail.
    EXPECT_EQ(page.body.find("lingqi_") != std::string::npos, c.status == 200) << c.what;
  }
}
