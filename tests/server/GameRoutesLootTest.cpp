#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "rules/RuleBook.h"
#include "support/ScopedServer.h"

using nlohmann::json;

namespace {

int codeOf(const ScopedServer::Answer& answer) {
  return answer.body.value("code", 0);
}

// A loot item of the template as the client sends it, found on floor 1 of the map.
json found(const std::string& itemId, const std::string& map = "新手试练") {
  RuleBook rules;
  std::string error;
  EXPECT_TRUE(rules.load(LINGQI_GAME_DATA_DIR, error)) << error;
  json item = *rules.itemTemplate(itemId);
  item["name"] = map + "第1层\n" + item["name"].get<std::string>();
  return item;
}

std::size_t held(const ScopedServer& server, const std::string& token) {
  return server.post("/system/my/searchItemById", json::object(), token).body["data"].size();
}

// Cultivates and breaks through until the character stands at the level.
void reach(ScopedServer& server, const std::string& token, int level) {
  RuleBook rules;
  std::string error;
  ASSERT_TRUE(rules.load(LINGQI_GAME_DATA_DIR, error)) << error;
  for (int at = server.user(token)["level"].get<int>(); at < level; ++at) {
    while (server.user(token)["hasExp"].get<int>() < rules.level(at)->exp) {
      server.advance(5);
      server.post("/system/user/sumExp", {{"level", -1}, {"levelName", ""}}, token);
    }
    auto answer =
        server.post("/system/user/sumExp",
                    {{"level", at + 1}, {"levelName", rules.level(at + 1)->levelName}}, token);
    ASSERT_EQ(codeOf(answer), 200) << answer.body;
  }
}

// A folder of its own for a database that outlives one server.
struct Folder {
  Folder() {
    std::random_device random;
    path = std::filesystem::temp_directory_path() /
           ("lingqi-loot-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path);
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

}  // namespace

// The templates of a map the character may not enter yet are refused, and loot is as rich as
// the deepest floor of the map that drops it, not of the deepest map.
TEST(GameRoutesLoot, ComesOnlyFromMapsTheLevelMayEnterAsRichAsTheirDeepestFloor) {
  ScopedServer server([](ServerSettings& s) { s.lootPace = {0, 1000}; });
  std::string token = server.newPlayer("alice", "青云子");
  struct Case {
    const char* what;
    json item;
    bool accepted;
  };
  auto raised = [](json item, const char* stat, int by) {
    item[stat] = item[stat].get<int>() + by;
    return item;
  };
  const json robe = found("30209", "万界秘境");        // 万界道袍, of the last map (level 40)
  const json cloudSword = found("30102", "青云山脉");  // 流云剑, map 2 (level 5, floors to 40)
  const json bambooSword = found("30101");             // 青竹剑, map 1 (level 1, floors to 20)
  const Case atLevelOne[] = {
      {"万界道袍 as found", robe, false},
      {"a map-two sword", cloudSword, false},
      {"a map-eight sword", found("30108", "雷劫海"), false},
      {"a map-one sword from its floor 20", raised(bambooSword, "dc2", 19), true},
      {"a map-one sword richer than floor 20", raised(bambooSword, "dc2", 20), false},
  };
  for (const Case& c : atLevelOne) {
    auto answer = server.post("/system/my/insertItem", c.item, token);
    EXPECT_EQ(answer.status, 200) << c.what;
    EXPECT_EQ(codeOf(answer) == 200, c.accepted) << c.what;
    EXPECT_FALSE(answer.body.value("msg", "").empty()) << c.what;
  }
  ASSERT_NO_FATAL_FAILURE(reach(server, token, 5));
  const Case atLevelFive[] = {
      {"a map-two sword from its floor 40", raised(cloudSword, "dc2", 39), true},
      {"a map-two sword richer than floor 40", raised(cloudSword, "dc2", 40), false},
      {"a map-one sword still no richer than floor 20", raised(bambooSword, "dc2", 20), false},
      {"a map-three sword", found("30103", "落霞谷"), false},
      {"万界道袍 still", robe, false},
  };
  for (const Case& c : atLevelFive) {
    EXPECT_EQ(codeOf(server.post("/system/my/insertItem", c.item, token)) == 200, c.accepted)
        << c.what;
  }
  EXPECT_EQ(held(server, token), 2u);
}

// A burst of a few, then one item per two seconds; the bucket is kept with the character, so
// a restart does not fill it.
TEST(GameRoutesLoot, ComesNoFasterThanBattlesYieldIt) {
  Folder folder;
  auto onDisk = [&](ServerSettings& s) { s.databasePath = (folder.path / "game.db").string(); };
  const json pill = found("10101");
  {
    ScopedServer server(onDisk);
    std::string token = server.newPlayer("alice", "青云子");
    for (int k = 0; k < 8; ++k) {
      EXPECT_EQ(codeOf(server.post("/system/my/insertItem", pill, token)), 200) << k;
    }
    auto refused = server.post("/system/my/insertItem", pill, token);
    EXPECT_EQ(refused.status, 200);
    EXPECT_NE(codeOf(refused), 200);
    EXPECT_FALSE(refused.body.value("msg", "").empty());
    // A refusal spends nothing: two seconds on, one item is let through, and no second.
    server.advance(2);
    EXPECT_EQ(codeOf(server.post("/system/my/insertItem", pill, token)), 200);
    EXPECT_NE(codeOf(server.post("/system/my/insertItem", pill, token)), 200);
    server.advance(1);
    EXPECT_NE(codeOf(server.post("/system/my/insertItem", pill, token)), 200);
    EXPECT_EQ(held(server, token), 9u);
  }
  ScopedServer restarted(onDisk);
  std::string token = restarted.login("alice");
  restarted.advance(2);
  EXPECT_NE(codeOf(restarted.post("/system/my/insertItem", pill, token)), 200);
  restarted.advance(2);
  EXPECT_EQ(codeOf(restarted.post("/system/my/insertItem", pill, token)), 200);
  EXPECT_EQ(held(restarted, token), 10u);
}

TEST(GameRoutesLoot, TheBagHoldsAtMostThreeHundredItems) {
  ScopedServer server([](ServerSettings& s) { s.lootPace = {0, 1000}; });
  std::string token = server.newPlayer("alice", "青云子");
  std::string other = server.newPlayer("bob", "白云子");
  const json pill = found("10101");
  for (int k = 0; k < 300; ++k) {
    ASSERT_EQ(codeOf(server.post("/system/my/insertItem", pill, token)), 200) << k;
  }
  auto full = server.post("/system/my/insertItem", pill, token);
  EXPECT_EQ(full.status, 200);
  EXPECT_NE(codeOf(full), 200);
  EXPECT_NE(full.body.value("msg", "").find("背包已满"), std::string::npos) << full.body;
  EXPECT_EQ(codeOf(server.post("/system/my/insertItem", pill, other)), 200);
  json sold = server.post("/system/my/searchItemById", json::object(), token).body["data"][0];
  ASSERT_EQ(codeOf(server.post("/system/my/deleteItem", sold, token)), 200);
  EXPECT_EQ(codeOf(server.post("/system/my/insertItem", pill, token)), 200);
  EXPECT_NE(codeOf(server.post("/system/my/insertItem", pill, token)), 200);
  EXPECT_EQ(held(server, token), 300u);
}
