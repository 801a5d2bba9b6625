/*
 * Plays the game over HTTP against a real server and checks what the routes grant, refuse and
 * store, from registration and login to cultivation, rankings and items. Most tests create a
 * player, move the server's clock with advance() instead of waiting, post a table of cases and
 * read the character or the bag back. The replies carry their verdict in the body's code, so the
 * tests check that apart from the HTTP status. Tests in the parameterised suite run once for each
 * store engine, the others on the default one. The last two look past the routes, into the
 * database and at the raw reply text.
 */
#include <httplib.h>

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "game/store/Database.h"
#include "rules/RuleBook.h"
#include "server/StoreEngine.h"
#include "support/ScopedServer.h"

using nlohmann::json;

namespace {

// Falls back to 0 for a reply without a code, which no check here takes for a success.
int codeOf(const ScopedServer::Answer& answer) {
  return answer.body.value("code", 0);
}

// The body of a registration; logins send it too, with the repeat left empty.
json account(const std::string& name, const std::string& password, const std::string& confirm) {
  return {{"username", name}, {"password", password}, {"confirmPassword", confirm}};
}

// A roll that is accepted as it stands, with several values right on a bound: hp 30, mp 49, mc1 4,
// dc2 10, mac 1. Tests that change one field can thus blame a refusal on that field alone.
json rolled(const std::string& nickName) {
  return {{"nickName", nickName},
          {"tz", "凡体"},
          {"hp", 30},
          {"mp", 49},
          {"dc1", 1},
          {"dc2", 10},
          {"mc1", 4},
          {"mc2", 5},
          {"ac", 2},
          {"mac", 1},
          {"jlg", 10},
          {"lq", 0}};
}

// Uploads one tick after another until the character owns at least `wanted`.
void cultivate(ScopedServer& server, const std::string& token, int wanted) {
  // The token must belong to a created character: sumExp refuses others, and the loop ends only
  // when energy grows. The claimed hasExp of 0 has no effect, as the server counts the ticks
  // itself. At level 1 each round adds ten, so a `wanted` of 95 would stop at 100.
  while (server.user(token)["hasExp"].get<int>() < wanted) {
    server.advance(5);
    server.post("/system/user/sumExp", {{"level", -1}, {"levelName", ""}, {"hasExp", 0}}, token);
  }
}

// The routes whose rules limit what a player may do, over each engine of the store.
class GameRoutesOnEachStore : public ::testing::TestWithParam<StoreEngine> {
 protected:
  // Gives ScopedServer a function that swaps the database path already in the settings for one on
  // the engine under test. The engine is captured by value, so the function does not depend on the
  // fixture when it runs.
  std::function<void(ServerSettings&)> onStore() const {
    return [engine = GetParam()](ServerSettings& settings) {
      settings.databasePath = databaseOn(engine, settings.databasePath);
    };
  }
};

// storeEngineName supplies the suffix of each test's name, so a failure tells which engine it came
// from.
INSTANTIATE_TEST_SUITE_P(Engines, GameRoutesOnEachStore, everyStoreEngine(), storeEngineName);

}  // namespace

TEST(GameRoutes, RegisterRefusesBadNamesAndPasswords) {
  // Eleven registrations from one address: more than its allowance.
  ScopedServer server([](ServerSettings& s) { s.registrationsPerAddress.burst = 20; });
  // Takes the name first, so that the last case meets it in use.
  ASSERT_EQ(codeOf(server.post("/register", account("taken", "secret1", "secret1"))), 200);
  struct Case {
    const char* what;
    json body;
    bool accepted;
  };
  // Length is counted in characters, not bytes: 32 Chinese characters, 96 bytes in UTF-8, are
  // accepted, while 33 Latin letters are refused. Each refused case breaks one rule and is
  // otherwise valid.
  const Case cases[] = {
      {"empty name", account("", "secret1", "secret1"), false},
      {"33 characters", account(std::string(33, 'a'), "secret1", "secret1"), false},
      {"32 Chinese characters",
       account(
           [] {
             std::string s;
             for (int i = 0; i < 32; ++i)
               s += "仙";
             return s;
           }(),
           "secret1", "secret1"),
       true},
      {"inner space", account("li bai", "secret1", "secret1"), false},
      {"ideographic space", account("李\u3000白", "secret1", "secret1"), false},
      {"control character", account("li\tbai", "secret1", "secret1"), false},
      {"five-character password", account("short", "12345", "12345"), false},
      {"six Chinese characters", account("sixcn", "灵气灵气灵气", "灵气灵气灵气"), true},
      {"repeat differs", account("typo", "secret1", "secret2"), false},
      {"taken name", account("taken", "another1", "another1"), false},
  };
  for (const Case& c : cases) {
    auto answer = server.post("/register", c.body);
    EXPECT_EQ(answer.status, 200) << c.what;
    EXPECT_EQ(codeOf(answer) == 200, c.accepted) << c.what;
    // Success carries a message as well, so this holds for both outcomes.
    EXPECT_FALSE(answer.body.value("msg", "").empty()) << c.what;
  }
  // The refused second registration must not have replaced the password: the first one still logs
  // in, and the one sent later does not.
  EXPECT_FALSE(server.login("taken").empty());
  EXPECT_TRUE(server.login("taken", "another1").empty());
}

TEST(GameRoutes, LoginGivesFreshTokensAndOneMessageForBothMistakes) {
  ScopedServer server;
  server.post("/register", account("alice", "secret1", "secret1"));
  std::string first = server.login("alice");
  std::string second = server.login("alice");
  EXPECT_EQ(first.size(), 64u);
  EXPECT_NE(first, second);
  // A second login does not end the first session; both tokens work side by side.
  EXPECT_EQ(server.get("/getGameInfo", first).body.value("code", 0), 200);
  EXPECT_EQ(server.get("/getGameInfo", second).body.value("code", 0), 200);

  auto wrongName = server.post("/login", account("nobody", "secret1", ""));
  auto wrongPassword = server.post("/login", account("alice", "secret2", ""));
  EXPECT_NE(codeOf(wrongName), 200);
  // The same code and text for an unknown name and a wrong password, so the reply does not tell
  // whether an account exists.
  EXPECT_EQ(codeOf(wrongName), codeOf(wrongPassword));
  EXPECT_EQ(wrongName.body["msg"], wrongPassword.body["msg"]);
  // The fallback "x" makes a missing token fail here: the field must be present and empty.
  EXPECT_EQ(wrongPassword.body.value("token", "x"), "");
}

TEST_P(GameRoutesOnEachStore, FiveFailedLoginsLockTheNameForFifteenMinutes) {
  ScopedServer server(onStore());
  server.post("/register", account("alice", "secret1", "secret1"));
  server.post("/register", account("bob", "secret1", "secret1"));
  // The failures fall at 60, 120, 180, 240 and 300 s, close enough together to count as one run.
  // The lock starts at the fifth.
  for (int i = 0; i < 5; ++i) {
    server.advance(60);
    server.login("alice", "wrong-guess");
  }
  // Even the right password is refused while the lock holds, and the lock is tied to the name, so
  // bob still gets in.
  EXPECT_TRUE(server.login("alice").empty());
  EXPECT_FALSE(server.login("bob").empty());
  // One second short of fifteen minutes the lock still holds; two seconds later it is gone. The
  // attempts made in between therefore did not prolong it.
  server.advance(15 * 60 - 1);
  EXPECT_TRUE(server.login("alice").empty());
  server.advance(2);
  EXPECT_FALSE(server.login("alice").empty());
}

TEST_P(GameRoutesOnEachStore, FailuresSpreadOverMoreThanFifteenMinutesDoNotLock) {
  ScopedServer server(onStore());
  server.post("/register", account("alice", "secret1", "secret1"));
  // Five minutes apart, at most four failures fall within any fifteen minutes, one fewer than it
  // takes to lock the name, although there are eight in total.
  for (int i = 0; i < 8; ++i) {
    server.advance(5 * 60);
    server.login("alice", "wrong-guess");
  }
  server.advance(15 * 60);
  EXPECT_FALSE(server.login("alice").empty());
}

TEST(GameRoutes, StoresNeitherPasswordsNorTokensInTheClear) {
  ScopedServer server;
  server.post("/register", account("alice", "plain-password", "plain-password"));
  std::string token = server.login("alice", "plain-password");
  ASSERT_FALSE(token.empty());
  std::string stored;
  // Each file in the folder is read, not just game.db, because a database may keep recent writes
  // in files beside it.
  for (const auto& entry : std::filesystem::directory_iterator(server.folder())) {
    std::ifstream in(entry.path(), std::ios::binary);
    stored += std::string(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(stored.find("plain-password"), std::string::npos);
  EXPECT_EQ(stored.find(token), std::string::npos);
  // Proves that the search reached the stored account; without it the two checks above would also
  // pass on an empty folder. It also pins the hash to Argon2id with 19456 KiB of memory and two
  // passes.
  EXPECT_NE(stored.find("$argon2id$v=19$m=19456,t=2"), std::string::npos);
}

TEST(GameRoutes, ProtectedRoutesAnswer401WithStatus200) {
  ScopedServer server;
  std::string token = server.newPlayer("alice", "青云子");
  // This session is opened before the clock moves, so that its token is genuine but past its life
  // of seven days.
  server.post("/register", account("late", "secret1", "secret1"));
  std::string old = server.login("late");
  server.advance(7 * 24 * 3600 + 1);
  // A fresh login works at this very moment, so the 401s below come from the headers and not from
  // a server that refuses everyone.
  ASSERT_EQ(codeOf(server.get("/getGameInfo", server.login("alice"))), 200);

  // Each header fails for a different reason: absent, without a token, with the wrong characters
  // or length, under another scheme, never issued, or expired. All must look the same to the
  // client.
  const std::pair<const char*, std::string> headers[] = {
      {"no header", ""},
      {"scheme only", "Bearer "},
      {"not hex", "Bearer " + std::string(64, 'z')},
      {"too short", "Bearer " + token.substr(0, 63)},
      {"other scheme", "Basic " + token},
      {"unknown token", "Bearer " + std::string(64, 'a')},
      {"expired token", "Bearer " + old},
  };
  // The routes that need a session; a new one belongs in this list so that it is held to the same
  // reply.
  const char* routes[] = {
      "/getGameInfo",          "/system/user/editGame",     "/system/user/sumExp",
      "/system/user/addPoint", "/system/user/offUpLine",    "/system/user/rank",
      "/system/user/rankSeed", "/system/user/adRecord",     "/system/user/removeByUser",
      "/system/my/insertItem", "/system/my/searchItemById", "/system/my/updateItem",
      "/system/my/deleteItem", "/system/user/refresh"};
  for (const auto& [what, header] : headers) {
    for (const char* route : routes) {
      std::map<std::string, std::string> sent;
      // An empty entry sends no Authorization header at all, which is a different request from one
      // with an empty value.
      if (!header.empty()) {
        sent["Authorization"] = header;
      }
      bool isGet = std::string(route) == "/getGameInfo";
      auto answer = server.send(isGet ? "GET" : "POST", route, isGet ? "" : "{}", sent);
      EXPECT_EQ(answer.status, 200) << what << " " << route;
      EXPECT_EQ(codeOf(answer), 401) << what << " " << route;
      EXPECT_FALSE(answer.body.value("msg", "").empty());
    }
  }
}

TEST(GameRoutes, TokenExpiresAfterTheConfiguredDays) {
  ScopedServer server([](ServerSettings& s) { s.tokenDays = 2; });
  server.post("/register", account("alice", "secret1", "secret1"));
  std::string token = server.login("alice");
  // Ten seconds before the end the token works, ten seconds after it does not. The use in between
  // does not extend its life, which runs from the login.
  server.advance(2 * 24 * 3600 - 10);
  EXPECT_EQ(codeOf(server.get("/getGameInfo", token)), 200);
  server.advance(20);
  EXPECT_EQ(codeOf(server.get("/getGameInfo", token)), 401);
}

TEST(GameRoutes, NewAccountWaitsForCharacterCreation) {
  ScopedServer server;
  server.post("/register", account("alice", "secret1", "secret1"));
  std::string token = server.login("alice");
  json user = server.user(token);
  // "0" tells the client to show character creation; the rate stays 0 until then, so there is
  // nothing to earn.
  EXPECT_EQ(user["registerFinish"], "0");
  EXPECT_EQ(user["absorbExp"], 0);
  EXPECT_EQ(user["userName"], "alice");
  // Until it exists, the character cannot cultivate.
  EXPECT_NE(codeOf(server.post("/system/user/sumExp", {{"level", -1}}, token)), 200);
}

TEST(GameRoutes, EditGameCreatesTheCharacterOnceWithServerValues) {
  ScopedServer server;
  server.post("/register", account("alice", "secret1", "secret1"));
  std::string token = server.login("alice");
  // The roll is valid, but the fields added next are the server's to set. Claims of level 40,
  // 999999 energy, a rate of 5000 and 300 points must come out as 1, 0, 10 and 0.
  json body = rolled("  青云子 ");
  body["level"] = 40;
  body["hasExp"] = 999999;
  body["absorbExp"] = 5000;
  body["allowPoint"] = 300;
  ASSERT_EQ(codeOf(server.post("/system/user/editGame", body, token)), 200);
  json user = server.user(token);
  // The name as typed: the client shows it so.
  EXPECT_EQ(user["nickName"], "  青云子 ");
  EXPECT_EQ(user["level"], 1);
  EXPECT_EQ(user["levelName"], "炼气一阶");
  EXPECT_EQ(user["absorbExp"], 10);
  EXPECT_EQ(user["hasExp"], 0);
  EXPECT_EQ(user["allowPoint"], 0);
  EXPECT_EQ(user["registerFinish"], "1");
  EXPECT_EQ(user["mp"], 49);
  EXPECT_EQ(user["jlg"], 10);
  EXPECT_EQ(user["tz"], "凡体");

  // The new name is valid and free, so the refusal can only come from the character already
  // existing.
  auto again = server.post("/system/user/editGame", rolled("白云子"), token);
  EXPECT_NE(codeOf(again), 200);
  EXPECT_EQ(server.user(token)["nickName"], "  青云子 ");
}

TEST_P(GameRoutesOnEachStore, EditGameRefusesRollsOutsideTheCreationRanges) {
  ScopedServer server(onStore());
  // Occupies the name that the last case asks for.
  server.newPlayer("first", "青云子");
  server.post("/register", account("alice", "secret1", "secret1"));
  std::string token = server.login("alice");
  struct Case {
    const char* field;
    json value;
  };
  // Each case spoils one field of an accepted roll, mostly one step outside its range: hp is
  // refused at 29 and 50, while the roll's 30 is fine. The INT_MIN and INT_MAX cases guard against
  // range checks that wrap. A name of thirteen characters is one too long.
  const Case cases[] = {
      {"jlg", -1},
      {"jlg", INT_MIN},
      {"lq", 11},
      {"lq", INT_MAX},
      {"zf", 11},
      {"hp", 29},
      {"hp", 50},
      {"mp", 50},
      {"dc1", 0},
      {"dc1", 5},
      {"mc1", 5},
      {"dc2", 4},
      {"mc2", 11},
      {"ac", 3},
      {"mac", 0},
      {"tz", "仙体"},
      {"tz", ""},
      {"tz", "周天星辰体"},  // a physique, but one no roll gives
      {"nickName", ""},
      {"nickName", "   "},
      {"nickName", "一二三四五六七八九十一二三"},
      {"nickName", "青\n云"},
      {"nickName", "青云子"},
  };
  for (const Case& c : cases) {
    json body = rolled("白云子");
    body[c.field] = c.value;
    auto answer = server.post("/system/user/editGame", body, token);
    EXPECT_EQ(answer.status, 200) << c.field << " " << c.value;
    EXPECT_NE(codeOf(answer), 200) << c.field << " " << c.value;
    EXPECT_FALSE(answer.body.value("msg", "").empty());
  }
  // The account is still without a character, so each case met the rule for its own field and not
  // the one against a second creation.
  EXPECT_EQ(server.user(token)["registerFinish"], "0");
  // Twelve characters is the longest name allowed, and the refusals before it do not stop the
  // account from being created.
  json twelve = rolled("一二三四五六七八九十一二");
  EXPECT_EQ(codeOf(server.post("/system/user/editGame", twelve, token)), 200);
}

TEST_P(GameRoutesOnEachStore, SumExpCreditsAtMostOneTickPerFiveSeconds) {
  ScopedServer server(onStore());
  std::string token = server.newPlayer("alice", "青云子");
  // Answers with the energy the server holds. The code is 200 even when no tick was due, so an
  // early upload is not an error; it just credits nothing. The userId in the body names someone
  // else and must be ignored in favour of the token.
  auto upload = [&](int claimed) {
    auto answer = server.post(
        "/system/user/sumExp",
        {{"userId", 999}, {"level", -1}, {"levelName", ""}, {"hasExp", claimed}}, token);
    EXPECT_EQ(codeOf(answer), 200);
    return answer.body["data"]["hasExp"].get<int>();
  };
  struct Step {
    double wait;
    int claimed;
    int expected;
  };
  // Waits add up from the last credit, not from the last upload: after 4.4 s nothing is paid, and
  // 0.2 s later, at 4.6 s, the tick is. An early upload must therefore not restart the wait. A
  // claim of 1000000 never shows in the result, and 60 s pays 10, not 120; longer absences are
  // paid by offUpLine.
  const Step steps[] = {
      {0, 1000000, 0},                               // too soon after creation
      {5, 1000000, 10}, {0, 20, 10}, {4.4, 20, 10},  // 4.4 s short of the tolerance
      {0.2, 20, 20},                                 // 4.6 s since the last credit
      {60, 30, 30},                                  // a long gap is still one tick
  };
  for (const Step& step : steps) {
    server.advance(step.wait);
    EXPECT_EQ(upload(step.claimed), step.expected) << "after " << step.wait << " s";
  }
  EXPECT_EQ(server.user(token)["hasExp"], 30);
}

TEST(GameRoutes, BreakthroughNeedsTheLevelCostAndTheNextLevel) {
  ScopedServer server;
  std::string token = server.newPlayer("alice", "青云子");
  auto breakthrough = [&](int level, const std::string& name) {
    return server.post("/system/user/sumExp",
                       {{"level", level}, {"levelName", name}, {"hasExp", 100000}}, token);
  };
  // Nine ticks give 90, one tick short of the cost.
  cultivate(server, token, 90);
  EXPECT_NE(codeOf(breakthrough(2, "炼气二阶")), 200);  // 90 of the 100 it costs
  EXPECT_EQ(server.user(token)["level"], 1);
  cultivate(server, token, 120);
  // With 120 owned the cost is covered, so these fail on the target alone: level 3 skips one,
  // level 1 is the current one, and the last two pair level 2 with a name that is not its own.
  const std::pair<int, const char*> refused[] = {
      {3, "炼气三阶"}, {1, "炼气一阶"}, {2, "炼气三阶"}, {2, ""}};
  for (const auto& [level, name] : refused) {
    EXPECT_NE(codeOf(breakthrough(level, name)), 200) << level << " " << name;
  }
  json before = server.user(token);
  auto answer = breakthrough(2, "炼气二阶");
  ASSERT_EQ(codeOf(answer), 200);
  EXPECT_EQ(answer.body["data"]["level"], 2);
  // Only the cost is taken and the rest stays: 120 - 100 = 20. The claimed 100000 counts for
  // nothing.
  EXPECT_EQ(answer.body["data"]["hasExp"], before["hasExp"].get<int>() - 100);
  json after = server.user(token);
  EXPECT_EQ(after["level"], 2);
  EXPECT_EQ(after["levelName"], "炼气二阶");
  EXPECT_EQ(after["allowPoint"], 5);
  EXPECT_EQ(after["hasExp"], before["hasExp"].get<int>() - 100);
}

// A breakthrough gives the character the new level's rate from the level table, and the tick,
// the time away and the rewarded video all pay at it.
TEST_P(GameRoutesOnEachStore, AddPointAcceptsOnlyRaisesThatSpendTheDroppedPoints) {
  ScopedServer server(onStore());
  std::string token = server.newPlayer("alice", "青云子");
  cultivate(server, token, 100);
  server.advance(5);
  ASSERT_EQ(
      codeOf(server.post("/system/user/sumExp", {{"level", 2}, {"levelName", "炼气二阶"}}, token)),
      200);
  json base = server.user(token);
  ASSERT_EQ(base["allowPoint"], 5);
  struct Case {
    const char* what;
    std::map<std::string, int> raise;
    int allowPoint;
  };
  // With 5 points held, the raises and the points left must add up to 5. The first two give 3 + 3
  // = 6 and 3 + 1 = 4, the last 2 + 5 = 7. The two in the middle do reach 5, as 6 - 1 + 0 and 6 -
  // 1, and are refused because one lowers an attribute and the other leaves a negative count.
  const Case refused[] = {
      {"raise more than dropped", {{"hp", 3}}, 3},
      {"drop more than raised", {{"hp", 3}}, 1},
      {"lower one to raise another", {{"hp", 6}, {"ac", -1}}, 0},
      {"negative points left", {{"hp", 6}}, -1},
      {"free points without a drop", {{"jlg", 2}}, 5},
  };
  for (const Case& c : refused) {
    // Starts from the stored record, as the client sends it back whole, so only the listed raises
    // and the points left differ.
    json body = base;
    for (const auto& [field, delta] : c.raise) {
      body[field] = base[field].get<int>() + delta;
    }
    body["allowPoint"] = c.allowPoint;
    EXPECT_NE(codeOf(server.post("/system/user/addPoint", body, token)), 200) << c.what;
    EXPECT_EQ(server.user(token), base) << c.what;
  }
  // Raises of 3 and 2 spend the 5 points exactly. The energy and level are inflated as well; the
  // request is accepted, but those two must keep their stored values.
  json body = base;
  body["hp"] = base["hp"].get<int>() + 3;
  body["jlg"] = base["jlg"].get<int>() + 2;
  body["allowPoint"] = 0;
  body["hasExp"] = 1000000;
  body["level"] = 30;
  auto answer = server.post("/system/user/addPoint", body, token);
  EXPECT_EQ(codeOf(answer), 200);
  EXPECT_FALSE(answer.body.value("msg", "").empty());
  json after = server.user(token);
  EXPECT_EQ(after["hp"], base["hp"].get<int>() + 3);
  EXPECT_EQ(after["jlg"], base["jlg"].get<int>() + 2);
  EXPECT_EQ(after["allowPoint"], 0);
  EXPECT_EQ(after["hasExp"], base["hasExp"]);
  EXPECT_EQ(after["level"], 2);
}

TEST(GameRoutes, OffUpLinePaysTicksSinceLastSeenUpToTheCap) {
  ScopedServer server;
  std::string token = server.newPlayer("alice", "青云子");
  struct Case {
    double away;
    const char* text;
    int earned;
  };
  // Whole ticks are paid at ten each: 7984 s make 1596 ticks and 15960 energy. The 4 s left over
  // are not carried on, or the 59 s case would reach 63 s and 12 ticks instead of 11. Twenty hours
  // are paid as the capped twelve, 86400, while the text still names the full time. Seconds appear
  // in the text only below a minute.
  const Case cases[] = {
      {2 * 3600 + 13 * 60 + 4, "2小时13分钟", (2 * 3600 + 13 * 60 + 4) / 5 * 10},
      {0, "0秒", 0},
      {59, "59秒", 110},
      {60, "1分钟", 120},
      {20 * 3600, "20小时0分钟", 12 * 3600 / 5 * 10},
  };
  int total = 0;
  for (const Case& c : cases) {
    server.advance(c.away);
    // Reading the record just before does not count as being seen; if it did, the time away would
    // be gone before it was paid.
    auto answer = server.post("/system/user/offUpLine", server.user(token), token);
    ASSERT_EQ(codeOf(answer), 200);
    EXPECT_EQ(answer.body["data"]["hangUpTime"], c.text);
    EXPECT_EQ(answer.body["data"]["getExp"], c.earned) << c.text;
    total += c.earned;
    // The sum over the cases shows that each stretch is paid once and added to what was there.
    EXPECT_EQ(server.user(token)["hasExp"], total);
  }
}

TEST(GameRoutes, OfflineCapIsASetting) {
  ScopedServer server([](ServerSettings& s) { s.offlineCapHours = 1; });
  std::string token = server.newPlayer("alice", "青云子");
  server.advance(3 * 3600);
  auto answer = server.post("/system/user/offUpLine", json::object(), token);
  // The cap limits the pay, 720 ticks or 7200 energy, but not the time the player is told.
  EXPECT_EQ(answer.body["data"]["getExp"], 3600 / 5 * 10);
  EXPECT_EQ(answer.body["data"]["hangUpTime"], "3小时0分钟");
}

TEST_P(GameRoutesOnEachStore, RankingsOrderCharactersAndShowOnlyPublicFields) {
  ScopedServer server(onStore());
  std::string a = server.newPlayer("alice", "甲");
  std::string b = server.newPlayer("bob", "乙");
  std::string c = server.newPlayer("carol", "丙");
  // An account without a character; it must not turn up in any of the lists below.
  server.post("/register", account("uncreated", "secret1", "secret1"));
  // The breakthrough leaves alice with 20 energy at level 2, less than carol's 60 at level 1, so
  // the overall list can show that level outranks energy.
  cultivate(server, a, 120);
  server.post("/system/user/sumExp", {{"level", 2}, {"levelName", "炼气二阶"}}, a);
  cultivate(server, b, 30);
  cultivate(server, c, 60);

  // Returns the names in order and, on the way, holds each entry to an exact set of keys.
  // Comparing the whole set means that a field added to the entries, such as an account name,
  // fails here.
  auto names = [](const ScopedServer::Answer& answer) {
    std::vector<std::string> out;
    for (const json& entry : answer.body["data"]) {
      out.push_back(entry["nickName"]);
      std::set<std::string> keys;
      for (const auto& [key, value] : entry.items()) {
        keys.insert(key);
      }
      EXPECT_EQ(keys, (std::set<std::string>{"nickName", "levelName", "level", "hasExp", "adCount",
                                             "adTimes"}));
    }
    return out;
  };
  auto levelOne = server.post("/system/user/rank", {{"total", false}, {"level", 1}}, a);
  EXPECT_EQ(codeOf(levelOne), 200);
  EXPECT_EQ(names(levelOne), (std::vector<std::string>{"丙", "乙"}));
  // With `total` set the level in the request no longer filters, so alice at level 2 appears and
  // leads.
  auto all = server.post("/system/user/rank", {{"total", true}, {"level", 1}}, a);
  EXPECT_EQ(names(all), (std::vector<std::string>{"甲", "丙", "乙"}));
  EXPECT_EQ(all.body["data"][0]["levelName"], "炼气二阶");
  EXPECT_EQ(all.body["data"][1]["hasExp"], 60);

  // The views come after the energy rankings on purpose: each one also grants energy of a random
  // size, which would upset the order of bob and carol. This list goes by views, 3, 1 and 0, so
  // alice comes last despite her level.
  for (int i = 0; i < 3; ++i) {
    server.post("/system/user/adRecord", json::object(), b);
  }
  server.post("/system/user/adRecord", json::object(), c);
  auto seed = server.post("/system/user/rankSeed", json::object(), a);
  EXPECT_EQ(codeOf(seed), 200);
  EXPECT_EQ(names(seed), (std::vector<std::string>{"乙", "丙", "甲"}));
  EXPECT_EQ(seed.body["data"][0]["adCount"], 3);
  EXPECT_EQ(seed.body["data"][0]["adTimes"], 7);
}

TEST_P(GameRoutesOnEachStore, AdRecordGrantsTenViewsADay) {
  ScopedServer server(onStore());
  std::string token = server.newPlayer("alice", "青云子");
  ASSERT_EQ(server.user(token)["adTimes"], 10);
  int owned = 0;
  for (int view = 1; view <= 10; ++view) {
    auto answer = server.post("/system/user/adRecord", {{"adCheck", true}}, token);
    ASSERT_EQ(codeOf(answer), 200);
    const json& data = answer.body["data"];
    EXPECT_EQ(data["adTimes"], 10 - view);
    EXPECT_EQ(data["adCount"], view);
    EXPECT_EQ(data["absorbExp"], 10);
    int minutes = data["randomMin"];
    EXPECT_GE(minutes, 1);
    EXPECT_LE(minutes, 10);
    // A view pays 1 to 10 minutes of cultivation. A minute holds 12 ticks of 5 s at ten each, so 3
    // minutes are worth 360. The length is random, so the total is built from what each reply
    // reports.
    owned += 10 * minutes * 12;
    EXPECT_EQ(data["hasExp"], owned);
  }
  // The eleventh view of the day is answered without data, and neither the energy nor the count
  // moves.
  auto spent = server.post("/system/user/adRecord", {{"adCheck", true}}, token);
  EXPECT_FALSE(spent.body.contains("data"));
  EXPECT_FALSE(spent.body.value("msg", "").empty());
  EXPECT_EQ(server.user(token)["hasExp"], owned);
  EXPECT_EQ(server.user(token)["adCount"], 10);

  server.advance(24 * 3600);
  EXPECT_EQ(server.user(token)["adTimes"], 10);
  auto renewed = server.post("/system/user/adRecord", {{"adCheck", true}}, token);
  EXPECT_EQ(renewed.body["data"]["adTimes"], 9);
  // The new day restores the ten views, but the count of views is a lifetime total and goes on
  // from 10 to 11.
  EXPECT_EQ(renewed.body["data"]["adCount"], 11);
}

TEST(GameRoutes, RemoveByUserSetsOnlyTheFallenMark) {
  ScopedServer server;
  std::string token = server.newPlayer("alice", "青云子");
  json base = server.user(token);
  struct Case {
    const char* sent;
    bool accepted;
    const char* stored;
  };
  // The order matters: "0" is stored first, so the refused "2" and the empty text must leave "0"
  // rather than the mark from creation. The last case shows that the mark can be set back to "1".
  const Case cases[] = {{"0", true, "0"}, {"2", false, "0"}, {"", false, "0"}, {"1", true, "1"}};
  for (const Case& c : cases) {
    // The body also claims another name, level and energy, to show that the route takes nothing
    // from it but the mark.
    json body = base;
    body["registerFinish"] = c.sent;
    body["hasExp"] = 5000;
    body["level"] = 9;
    body["nickName"] = "别人";
    EXPECT_EQ(codeOf(server.post("/system/user/removeByUser", body, token)) == 200, c.accepted)
        << c.sent;
    json user = server.user(token);
    EXPECT_EQ(user["registerFinish"], c.stored) << c.sent;
    // Levels out the two fields that may differ, after which the rest of the record must match
    // exactly.
    user["registerFinish"] = base["registerFinish"];
    user["updateTime"] = base["updateTime"];
    EXPECT_EQ(user, base);
  }
}

TEST(GameRoutes, InsertItemKeepsOnlyWhatLootCanGive) {
  ScopedServer server;
  std::string token = server.newPlayer("alice", "青云子");
  // 青竹剑: a weapon template with dc1 1, dc2 3 and price 19; loot may raise dc1 and dc2.
  json sword = {{"itemId", "30101"}, {"name", "新手试练第3层\n青竹剑"},
                {"lucky", -100},     {"dc1", 2},
                {"dc2", 5},          {"price", 99999},
                {"userId", 424242},  {"equip", "1"},
                {"id", 77},          {"type", "神器"}};
  struct Case {
    const char* what;
    json change;
    bool accepted;
  };
  // The changes are laid over the sword above. The bonus counts dc1 and dc2 together: 1 and 22 add
  // 0 + 19, the most the first map allows, while 2 and 22 add 20. The pill cases reset dc1 and dc2
  // to 0, since the sword's values would be a bonus in themselves and hide what the case is about.
  const Case cases[] = {
      {"a floor-two weapon", json::object(), true},
      {"the bonus of the map's deepest floor", {{"dc1", 1}, {"dc2", 22}}, true},
      {"more than the map's deepest floor", {{"dc1", 2}, {"dc2", 22}}, false},
      {"unknown template", {{"itemId", "39999"}}, false},
      {"luck above 100", {{"lucky", 101}}, false},
      {"luck below -100", {{"lucky", -101}}, false},
      {"below the template", {{"dc1", 0}}, false},
      {"a stat the slot never raises", {{"hp", 1}}, false},
      {"a pill with a bonus",
       {{"itemId", "10101"}, {"name", "聚气丹"}, {"dc1", 0}, {"dc2", 0}, {"hp", 1}},
       false},
      {"a pill as found",
       {{"itemId", "10101"}, {"name", "新手试练第1层\n聚气丹"}, {"dc1", 0}, {"dc2", 0}},
       true},
      {"another template's name", {{"name", "新手试练第3层\n青竹道袍"}}, false},
      {"a name too long", {{"name", std::string(70, 'x') + "青竹剑"}}, false},
  };
  int kept = 0;
  for (const Case& c : cases) {
    json body = sword;
    body.update(c.change);
    auto answer = server.post("/system/my/insertItem", body, token);
    EXPECT_EQ(answer.status, 200) << c.what;
    EXPECT_EQ(codeOf(answer) == 200, c.accepted) << c.what;
    kept += c.accepted;
  }
  json items = server.post("/system/my/searchItemById", json::object(), token).body["data"];
  // Three cases are accepted, and the bag lists them in the order they came, which the indexes 0
  // and 2 below rely on.
  ASSERT_EQ(items.size(), static_cast<std::size_t>(kept));
  const json& first = items[0];
  EXPECT_EQ(first["itemId"], "30101");
  EXPECT_EQ(first["name"], "新手试练第3层\n青竹剑");
  // Price, type, worn mark, owner and id come from the template or the server, whatever the body
  // claimed; name, luck and the raised stats are kept as sent.
  EXPECT_EQ(first["price"], 19);
  EXPECT_EQ(first["type"], "武器");
  EXPECT_EQ(first["lucky"], -100);
  EXPECT_EQ(first["dc1"], 2);
  EXPECT_EQ(first["dc2"], 5);
  EXPECT_EQ(first["equip"], "0");
  EXPECT_EQ(first["userId"], server.user(token)["userId"]);
  EXPECT_NE(first["id"], 77);
  EXPECT_EQ(items[2]["type"], "丹药");
  EXPECT_EQ(items[2]["lucky"], 0) << "a pill keeps its template's luck, not the roll's -100";
}

// Only equipment goes into a treasure slot; pills and materials are refused and stay unworn,
// and anything may be taken off.
TEST(GameRoutes, OnlyEquipmentIsPutOn) {
  ScopedServer server;
  std::string token = server.newPlayer("alice", "青云子");
  struct Case {
    const char* what;
    const char* itemId;
    const char* name;
    bool worn;
  };
  // The pendant is worn too, so the decision cannot rest on the slot table alone.
  const Case cases[] = {
      {"a sword", "30101", "青竹剑", true},
      {"a jade pendant outside the slot table", "30801", "青竹玉佩", true},
      {"a pill", "10101", "聚气丹", false},
      {"a material", "20101", "灵草", false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(codeOf(server.post("/system/my/insertItem",
                                 {{"itemId", c.itemId}, {"name", c.name}, {"lucky", -88}}, token)),
              200)
        << c.what;
  }
  json items = server.post("/system/my/searchItemById", json::object(), token).body["data"];
  // The bag comes back in the order of insertion, so items[i] belongs to cases[i]; the assertion
  // stops the test before a short list is indexed.
  ASSERT_EQ(items.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    json item = items[i];
    item["equip"] = "1";
    EXPECT_EQ(codeOf(server.post("/system/my/updateItem", item, token)) == 200, cases[i].worn)
        << cases[i].what;
  }
  items = server.post("/system/my/searchItemById", json::object(), token).body["data"];
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(items[i]["equip"], cases[i].worn ? "1" : "0") << cases[i].what;
    // The luck of -88 was sent with each item but is kept for equipment only; the pill and the
    // material hold their template's 0.
    EXPECT_EQ(items[i]["lucky"], cases[i].worn ? -88 : 0) << cases[i].what;
    json item = items[i];
    // Taking off is accepted even for the pill and the material, which were never on.
    item["equip"] = "0";
    EXPECT_EQ(codeOf(server.post("/system/my/updateItem", item, token)), 200) << cases[i].what;
  }
}

TEST_P(GameRoutesOnEachStore, ItemsBelongToTheTokenOnly) {
  ScopedServer server(onStore());
  std::string alice = server.newPlayer("alice", "青云子");
  std::string bob = server.newPlayer("bob", "白云子");
  json sword = {{"itemId", "30101"}, {"name", "青竹剑"}};
  server.post("/system/my/insertItem", sword, alice);
  server.post("/system/my/insertItem", sword, alice);
  // bob claims alice's id as the owner. The item must land in his own bag, because the token
  // decides.
  sword["userId"] = server.user(alice)["userId"];
  server.post("/system/my/insertItem", sword, bob);
  // Sends alice's record whichever token is used, so a list that went by the body would show bob
  // her items.
  auto itemsOf = [&](const std::string& token) {
    return server.post("/system/my/searchItemById", server.user(alice), token).body["data"];
  };
  json mine = itemsOf(alice);
  ASSERT_EQ(mine.size(), 2u);
  ASSERT_EQ(itemsOf(bob).size(), 1u);
  EXPECT_EQ(itemsOf(bob)[0]["userId"], server.user(bob)["userId"]);

  json target = mine[0];
  target["equip"] = "1";
  // bob sends a real id of alice's with an otherwise valid body, so ownership is the only reason
  // left to refuse.
  const std::pair<const char*, json> foreign[] = {{"/system/my/updateItem", target},
                                                  {"/system/my/deleteItem", target}};
  for (const auto& [route, body] : foreign) {
    auto answer = server.post(route, body, bob);
    EXPECT_EQ(answer.status, 200) << route;
    EXPECT_NE(codeOf(answer), 200) << route;
  }
  EXPECT_EQ(itemsOf(alice), mine);

  // The owner is refused as well for an id that does not exist and for a worn mark other than "0"
  // or "1".
  json missing = target;
  missing["id"] = 987654;
  EXPECT_NE(codeOf(server.post("/system/my/updateItem", missing, alice)), 200);
  target["equip"] = "2";
  EXPECT_NE(codeOf(server.post("/system/my/updateItem", target, alice)), 200);
  target["equip"] = "1";
  // An update takes the worn mark alone: the raised luck and price are ignored without an error,
  // and the price stays at the template's 19.
  target["lucky"] = 100;
  target["price"] = 5000;
  EXPECT_EQ(codeOf(server.post("/system/my/updateItem", target, alice)), 200);
  json updated = itemsOf(alice)[0];
  EXPECT_EQ(updated["equip"], "1");
  EXPECT_EQ(updated["lucky"], mine[0]["lucky"]);
  EXPECT_EQ(updated["price"], 19);

  EXPECT_EQ(codeOf(server.post("/system/my/deleteItem", target, alice)), 200);
  EXPECT_EQ(itemsOf(alice).size(), 1u);
  // Deleting twice fails the second time, so one item cannot be sold again.
  EXPECT_NE(codeOf(server.post("/system/my/deleteItem", target, alice)), 200);
  EXPECT_EQ(itemsOf(bob).size(), 1u);
}

// Characters are also kept in memory; every answer must match what the database holds, also
// after a login changes the row and after a refusal that had already credited a tick.
TEST(GameRoutes, AnswersStayInStepWithTheStoredCharacter) {
  ScopedServer server;
  std::string token = server.newPlayer("steady", "稳固");
  cultivate(server, token, 30);
  // Makes a tick due, which the refused jump to level 9 credits before it is turned down. That
  // credit has to reach both the copy in memory and the database.
  server.advance(5);
  auto refused =
      server.post("/system/user/sumExp", {{"level", 9}, {"levelName", "x"}, {"hasExp", 0}}, token);
  EXPECT_NE(codeOf(refused), 200);
  // Three days give the new login another date and are still within the first token's seven days.
  server.advance(3 * 24 * 3600);
  std::string again = server.login("steady");
  json shown = server.user(token);
  // Both tokens lead to the same character, so the older session must see the date that the newer
  // login wrote.
  EXPECT_EQ(shown["loginDate"], server.user(again)["loginDate"]);

  // A second connection reads the file directly, past whatever the server holds in memory.
  Database db;
  std::string error;
  ASSERT_TRUE(db.open((server.folder() / "game.db").string(), error)) << error;
  // No character can hold -1, so a query that finds no row fails the comparison instead of passing
  // by chance.
  std::int64_t stored = -1;
  std::string loginDate;
  ASSERT_TRUE(db.run("SELECT has_exp, login_date FROM characters WHERE nick_name = ?", {"稳固"},
                     [&](const Database::Row& row) {
                       stored = row.integer(0);
                       loginDate = row.text(1);
                     }));
  EXPECT_EQ(shown["hasExp"].get<std::int64_t>(), stored);
  EXPECT_EQ(shown["loginDate"].get<std::string>(), loginDate);
}

// The tick's record is written as text instead of built as a JSON object: the reply must be the
// very text the JSON library writes for it (keys in order, the same escapes) and the record the
// one the game's info shows, whatever bytes the stored texts hold.
TEST(GameRoutes, TheTickReplyIsTheLibrarysTextOfTheRecordTheGameInfoShows) {
  ScopedServer server;
  std::string token = server.newPlayer("texts", "文字");
  // Texts that a hand-written encoder could get wrong: quotes and backslashes, control characters,
  // bytes that are not UTF-8, and nothing at all. The third needs its length of 25 spelled out,
  // because a string built from the bare literal would end before the nul.
  const std::string odd[] = {"炼气一阶", "a \"quote\" and a \\ backslash",
                             std::string("tab\t, control \x01 and nul \0", 25),
                             "bad \xff\xfe bytes", ""};
  for (const std::string& text : odd) {
    {
      // The braces close this connection before the login below reads the row. The update needs no
      // WHERE, as there is only one character.
      Database db;
      std::string error;
      ASSERT_TRUE(db.open((server.folder() / "game.db").string(), error)) << error;
      ASSERT_TRUE(db.run("UPDATE characters SET level_name = ?, tz = ?, login_date = ?",
                         {text, text, text}));
    }
    // A login reads the character afresh.
    token = server.login("texts");
    server.advance(5);
    // The comparison is about the exact bytes of the reply, so the request goes out through a
    // plain client and the body is taken unparsed.
    httplib::Client client("127.0.0.1", server.port());
    auto result = client.Post("/system/user/sumExp", {{"Authorization", "Bearer " + token}},
                              R"({"level":-1,"levelName":"","hasExp":0})", "application/json");
    ASSERT_TRUE(result);
    // Parsing without exceptions turns malformed text into a value that is not an object, so the
    // assertion can print the reply.
    json reply = json::parse(result->body, nullptr, false);
    ASSERT_TRUE(reply.is_object()) << result->body;
    // Parses the reply and writes it again in compact form: any difference in key order, spacing
    // or escapes shows up as different text. The replace handler matters for bad bytes, on which
    // the library's default would throw.
    EXPECT_EQ(result->body, reply.dump(-1, ' ', false, json::error_handler_t::replace));
    // The tick shows the record as the rule left it, before the change's time is stamped.
    json shown = reply["data"];
    json stored = server.user(token);
    // The time is dropped from both sides since it is stamped after the reply's record was taken;
    // the remaining fields must agree.
    shown.erase("updateTime");
    stored.erase("updateTime");
    EXPECT_EQ(shown, stored) << result->body;
    EXPECT_EQ(reply["code"], 200);
  }
}
