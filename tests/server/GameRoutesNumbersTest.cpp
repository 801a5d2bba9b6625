/*
 * Drives a live server through its HTTP routes with point spends, loot stats, item ids, levels and
 * spirit energy that sit on or just past a limit. The tests share one shape: a fresh character, a
 * table of cases posted one by one, then a look at the stored state to show that a refusal left it
 * alone. Two kinds of refusal are told apart: a number that does not fit an int gets status 400,
 * while one that fits but breaks a rule gets status 200 with a code other than 200. The last test
 * fills a character's store almost to INT_MAX through offline earnings before it adds more.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "support/ScopedServer.h"

using nlohmann::json;

// Every number a client sends, at the limits of its type and around each bound the routes
// judge by: sums and differences of such numbers must not wrap.

namespace {

// A reply without a code reads as 0, so it counts as a refusal and can never pass for a success.
int codeOf(const ScopedServer::Answer& answer) {
  return answer.body.value("code", 0);
}

// The limits are widened to 64 bits before the step past them; in plain int the sum would
// overflow, which a constant expression may not do.
constexpr std::int64_t kOverInt = std::int64_t{INT_MAX} + 1;
constexpr std::int64_t kUnderInt = std::int64_t{INT_MIN} - 1;

// A new character after its first breakthrough, with its 5 points to spend.
std::string withFivePoints(ScopedServer& server) {
  std::string token = server.newPlayer("alice", "青云子");
  // At ten energy a tick this takes ten rounds to reach the 100 that level 1 costs. Level -1 marks
  // an upload as a tick rather than a breakthrough.
  while (server.user(token)["hasExp"].get<int>() < 100) {
    server.advance(5);
    server.post("/system/user/sumExp", {{"level", -1}, {"levelName", ""}}, token);
  }
  server.post("/system/user/sumExp", {{"level", 2}, {"levelName", "炼气二阶"}}, token);
  return token;
}

}  // namespace

TEST(GameRoutesNumbers, AddPointSpendsNoMorePointsThanThereAre) {
  ScopedServer server;
  std::string token = withFivePoints(server);
  // The whole record is kept, so that after a refusal any changed field shows, not just the ones
  // the case touched.
  const json base = server.user(token);
  ASSERT_EQ(base["allowPoint"], 5);
  const auto at = [&](const char* field) { return base[field].get<std::int64_t>(); };
  // Raising hp and mp to INT_MAX and dc1 by the rest makes the raises sum to 2^32 + 5.
  const std::int64_t wraps = at("dc1") + 7 + at("hp") + at("mp");
  struct Case {
    const char* what;
    json change;
    int status;  // 400: the body is malformed
    bool accepted;
  };
  // A spend must satisfy raises + points left = 5, with neither part negative. In the first case
  // the raises are (INT_MAX - hp) + (INT_MAX - mp) + (7 + hp + mp) = 2^32 + 5, which 32-bit
  // arithmetic would cut down to exactly the 5 points held. The case with -1 left raises hp by 6,
  // so 6 - 1 = 5 balances and only the sign rule can refuse it.
  const Case cases[] = {
      {"raises that sum to 2^32 + 5",
       {{"hp", INT_MAX}, {"mp", INT_MAX}, {"dc1", wraps}},
       200,
       false},
      {"one attribute to INT_MAX", {{"hp", INT_MAX}, {"allowPoint", 0}}, 200, false},
      {"one attribute to INT_MIN", {{"hp", INT_MIN}, {"allowPoint", 5}}, 200, false},
      {"points left INT_MAX", {{"allowPoint", INT_MAX}}, 200, false},
      {"points left INT_MIN", {{"hp", at("hp") + 5}, {"allowPoint", INT_MIN}}, 200, false},
      {"points left -1", {{"hp", at("hp") + 6}, {"allowPoint", -1}}, 200, false},
      {"one raise over the points", {{"hp", at("hp") + 6}, {"allowPoint", 0}}, 200, false},
      {"one raise under the points", {{"hp", at("hp") + 4}, {"allowPoint", 0}}, 200, false},
      {"an attribute past INT_MAX", {{"hp", kOverInt}, {"allowPoint", 0}}, 400, false},
      {"points left under INT_MIN", {{"allowPoint", kUnderInt}}, 400, false},
  };
  for (const Case& c : cases) {
    json body = base;
    // Cases that do not name the points left claim to have spent them all; the wrapping case
    // relies on this.
    body["allowPoint"] = 0;
    body.update(c.change);
    auto answer = server.post("/system/user/addPoint", body, token);
    EXPECT_EQ(answer.status, c.status) << c.what;
    EXPECT_NE(codeOf(answer), 200) << c.what;
    EXPECT_EQ(server.user(token), base) << c.what;
  }
  // The valid spend, 4 + 1 = 5, comes last because it uses up the points that the refusals must
  // have left in place.
  json spent = base;
  spent["hp"] = at("hp") + 4;
  spent["mp"] = at("mp") + 1;
  spent["allowPoint"] = 0;
  EXPECT_EQ(codeOf(server.post("/system/user/addPoint", spent, token)), 200);
  EXPECT_EQ(server.user(token)["hp"], at("hp") + 4);
  EXPECT_EQ(server.user(token)["allowPoint"], 0);
}

TEST(GameRoutesNumbers, InsertItemBoundsEveryStatWithoutWrapping) {
  // At the default pace a run of inserts at one moment is soon refused; this setting leaves the
  // stat bounds as the reason for a refusal.
  ScopedServer server([](ServerSettings& s) { s.lootPace = {0, 1000}; });
  std::string token = server.newPlayer("alice", "青云子");
  // 青竹剑: dc1 1 and dc2 3, found on 新手试练, whose deepest floor adds at most 19 points.
  const json sword = {
      {"itemId", "30101"}, {"name", "新手试练第1层\n青竹剑"}, {"dc1", 1}, {"dc2", 3}};
  struct Case {
    const char* what;
    json change;
    int status;
    bool accepted;
  };
  // The bonus is what dc1 and dc2 add together over the template: 10 and 13 give 9 + 10 = 19, 11
  // and 13 give 20. With both at INT_MAX it is 2^32 - 6, which would wrap to -6 and slip under a
  // limit of 19.
  const Case cases[] = {
      {"dc1 and dc2 INT_MAX", {{"dc1", INT_MAX}, {"dc2", INT_MAX}}, 200, false},
      {"dc2 INT_MAX", {{"dc2", INT_MAX}}, 200, false},
      {"dc1 INT_MIN", {{"dc1", INT_MIN}}, 200, false},
      {"dc1 0, under the template", {{"dc1", 0}}, 200, false},
      {"dc2 -1", {{"dc2", -1}}, 200, false},
      {"the template as it is", json::object(), 200, true},
      {"bonus 19, the most", {{"dc1", 10}, {"dc2", 13}}, 200, true},
      {"bonus 20, one over", {{"dc1", 11}, {"dc2", 13}}, 200, false},
      {"lucky INT_MAX", {{"lucky", INT_MAX}}, 200, false},
      {"lucky INT_MIN", {{"lucky", INT_MIN}}, 200, false},
      {"lucky 101", {{"lucky", 101}}, 200, false},
      {"lucky -101", {{"lucky", -101}}, 200, false},
      {"lucky 100", {{"lucky", 100}}, 200, true},
      {"lucky -100", {{"lucky", -100}}, 200, true},
      {"dc2 past INT_MAX", {{"dc2", kOverInt}}, 400, false},
      {"dc1 under INT_MIN", {{"dc1", kUnderInt}}, 400, false},
  };
  std::size_t kept = 0;
  for (const Case& c : cases) {
    json body = sword;
    body.update(c.change);
    auto answer = server.post("/system/my/insertItem", body, token);
    EXPECT_EQ(answer.status, c.status) << c.what;
    EXPECT_EQ(codeOf(answer) == 200, c.accepted) << c.what;
    kept += c.accepted;
  }
  json items = server.post("/system/my/searchItemById", json::object(), token).body["data"];
  EXPECT_EQ(items.size(), kept);
  for (const json& item : items) {
    // Adding in 64 bits keeps this check itself from wrapping.
    EXPECT_LE(item["dc1"].get<std::int64_t>() + item["dc2"].get<std::int64_t>(), 1 + 3 + 19);
  }
}

TEST(GameRoutesNumbers, ItemIdsAndLevelsAtTheirLimitsChangeNothing) {
  ScopedServer server([](ServerSettings& s) { s.lootPace = {0, 1000}; });
  std::string token = server.newPlayer("alice", "青云子");
  server.post("/system/my/insertItem", {{"itemId", "10101"}, {"name", "聚气丹"}}, token);
  const json items = server.post("/system/my/searchItemById", json::object(), token).body["data"];
  ASSERT_EQ(items.size(), 1u);
  const json user = server.user(token);
  // The last id is one above the single stored item's, so it names nothing yet, though it looks
  // like a real id.
  for (std::int64_t id : {std::int64_t{INT_MAX}, std::int64_t{INT_MIN}, std::int64_t{0},
                          std::int64_t{-1}, items[0]["id"].get<std::int64_t>() + 1}) {
    for (const char* route : {"/system/my/updateItem", "/system/my/deleteItem"}) {
      auto answer = server.post(route, {{"id", id}, {"equip", "1"}}, token);
      EXPECT_EQ(answer.status, 200) << route << " " << id;
      EXPECT_NE(codeOf(answer), 200) << route << " " << id;
    }
  }
  for (std::int64_t id : {kOverInt, kUnderInt}) {
    EXPECT_EQ(server.post("/system/my/deleteItem", {{"id", id}}, token).status, 400) << id;
  }
  // Comparing the full list shows that the item was neither removed nor put on by a request with a
  // neighbouring id.
  EXPECT_EQ(server.post("/system/my/searchItemById", json::object(), token).body["data"], items);

  // -1 is left out because sumExp takes it as a tick. 3 is a real level but skips one, and it is
  // empty in the ranking because the sole character stands at level 1.
  for (std::int64_t level : {std::int64_t{INT_MAX}, std::int64_t{INT_MIN}, std::int64_t{0},
                             std::int64_t{-2}, std::int64_t{3}}) {
    auto answer =
        server.post("/system/user/sumExp", {{"level", level}, {"levelName", "炼气二阶"}}, token);
    EXPECT_EQ(answer.status, 200) << level;
    EXPECT_NE(codeOf(answer), 200) << level;
    auto ranked = server.post("/system/user/rank", {{"total", false}, {"level", level}}, token);
    EXPECT_EQ(codeOf(ranked), 200) << level;
    EXPECT_TRUE(ranked.body["data"].empty()) << level;
  }
  EXPECT_EQ(server.post("/system/user/sumExp", {{"level", kOverInt}}, token).status, 400);
  EXPECT_EQ(server.post("/system/user/rank", {{"level", kUnderInt}}, token).status, 400);
  // No time was advanced, so the refused uploads had no tick to credit either.
  json after = server.user(token);
  EXPECT_EQ(after["level"], user["level"]);
  EXPECT_EQ(after["hasExp"], user["hasExp"]);
}

// Spirit energy stops at INT_MAX whatever adds to it, and a breakthrough then spends from that:
// nothing is held beyond what a client can be shown.
TEST(GameRoutesNumbers, SpiritEnergyStopsAtTheLargestIntWhateverAddsIt) {
  // Reaching the top takes 214748364 ticks of 5 s, about 298262 hours or 34 years. The offline cap
  // must exceed that for the time to be paid in full, and the token must live that long to collect
  // it.
  ScopedServer server([](ServerSettings& s) {
    s.tickSeconds = 5;
    s.offlineCapHours = 1e6;
    s.tokenDays = 3650 * 10;
  });
  constexpr int kNearTheTop = INT_MAX - 7;
  struct Case {
    const char* what;
    std::function<ScopedServer::Answer(const std::string& token)> add;
    std::optional<int> reported;  // the earnings the reply names, where it names them
  };
  // Each source offers more than the 7 still free: a tick gives 10, an ad at least 120 (one minute
  // of 12 ticks), an hour away 7200. The offline reply must name the 7 that were credited, not the
  // 7200 earned.
  const Case cases[] = {
      {"a tick",
       [&](const std::string& token) {
         server.advance(5);
         return server.post("/system/user/sumExp", {{"level", -1}, {"levelName", ""}}, token);
       },
       std::nullopt},
      {"an ad",
       [&](const std::string& token) {
         return server.post("/system/user/adRecord", json::object(), token);
       },
       std::nullopt},
      {"offline earnings",
       [&](const std::string& token) {
         server.advance(3600);
         return server.post("/system/user/offUpLine", json::object(), token);
       },
       7},
  };
  int player = 0;
  for (const Case& c : cases) {
    // A new player for each case starts again from zero at level 1, where the rate is ten a tick;
    // names must differ because a taken one is refused.
    ++player;
    std::string token =
        server.newPlayer("player" + std::to_string(player), "道友" + std::to_string(player));
    // Ten a tick for (INT_MAX - 7) / 10 ticks away brings the store to 7 below the top.
    server.advance(5.0 * (kNearTheTop / 10));
    const auto away = server.post("/system/user/offUpLine", json::object(), token);
    ASSERT_EQ(away.body["data"]["hasExp"], kNearTheTop) << c.what;

    const auto added = c.add(token);
    ASSERT_EQ(codeOf(added), 200) << c.what;
    EXPECT_EQ(added.body["data"]["hasExp"], INT_MAX) << c.what;
    if (c.reported) {
      EXPECT_EQ(added.body["data"]["getExp"], *c.reported) << c.what;
    }
    const json user = server.user(token);
    // The cost is read before the breakthrough, since the record afterwards describes the next
    // level.
    const int cost = user["exp"];
    const auto broken =
        server.post("/system/user/sumExp", {{"level", 2}, {"levelName", "炼气二阶"}}, token);
    ASSERT_EQ(codeOf(broken), 200) << c.what;
    EXPECT_EQ(broken.body["data"]["hasExp"], INT_MAX - cost) << c.what;
  }
}
