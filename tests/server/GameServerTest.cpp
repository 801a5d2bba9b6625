/*
 * Drives a whole server over real HTTP connections and checks what clients see and what stays
 * stored. Tests that need a running server make a ScopedServer, adjust its settings through a
 * lambda, create a player to get a token, and send that token with later calls. Replies are judged
 * twice where it matters: by their status or code, and by reading the player back to see what
 * really changed. The malformed and keep-alive exchanges go through rawExchange, which sends the
 * given bytes as they are. Each test has its own server and database, so none depends on another
 * having run.
 */
#include "game/GameServer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "server/RawExchange.h"
#include "support/ScopedServer.h"

using nlohmann::json;

// The settings start from port 0, which lets the system pick a free port, and an in-memory
// database. Each case then spoils one setting, so a failed start can be put down to that setting
// alone. A failed start must also fill in the error text.
TEST(GameServer, StartFailsCleanlyOnBadSettings) {
  const std::pair<const char*, void (*)(ServerSettings&)> cases[] = {
      {"missing data folder", [](ServerSettings& s) { s.gameDataFolder = "/nonexistent"; }},
      {"bad address", [](ServerSettings& s) { s.address = "not-an-address"; }},
      {"unwritable database", [](ServerSettings& s) { s.databasePath = "/nonexistent/x/db"; }},
  };
  for (const auto& [what, adjust] : cases) {
    ServerSettings settings;
    settings.port = 0;
    settings.databasePath = ":memory:";
    adjust(settings);
    GameServer server(settings);
    std::string error;
    EXPECT_FALSE(server.start(error)) << what;
    EXPECT_FALSE(error.empty()) << what;
  }
}

// The player's state is read before the first bad request and compared after the last, so a
// refusal that still changed something in that state would show, whichever case caused it.
TEST(GameServer, BadInputGets4xxAndChangesNothing) {
  ScopedServer server;
  std::string token = server.newPlayer("alice", "青云子");
  json before = server.user(token);
  std::map<std::string, std::string> auth = {{"Authorization", "Bearer " + token}};
  // The nested body is 60000 bytes, below 64 KiB (65536), so the 400 expected for it comes from
  // its content and not from the size limit, which answers 413.
  std::string deep = std::string(30000, '[') + std::string(30000, ']');
  struct Case {
    const char* what;
    const char* method;
    const char* path;
    std::string body;
    int status;
  };
  // All cases carry a valid token, so none is refused for lack of a login. The number 4294967296
  // is 2^32, one more than the largest unsigned 32-bit value. The oversized body is 65536 letters
  // plus 15 bytes of JSON around them.
  const Case cases[] = {
      {"malformed JSON", "POST", "/system/user/sumExp", "{\"level\":", 400},
      {"empty body", "POST", "/system/user/rankSeed", "", 400},
      {"array body", "POST", "/system/user/rankSeed", "[]", 400},
      {"text for an int", "POST", "/system/user/sumExp", R"({"level":"2"})", 400},
      {"int beyond 32 bits", "POST", "/system/user/sumExp", R"({"level":4294967296})", 400},
      {"real for an int", "POST", "/system/user/sumExp", R"({"level":1.5})", 400},
      {"text for a bool", "POST", "/system/user/rank", R"({"total":"yes"})", 400},
      {"int for a text", "POST", "/system/user/removeByUser", R"({"registerFinish":1})", 400},
      {"number for a map", "POST", "/system/user/addPoint", R"({"md":3})", 400},
      {"text for an item id", "POST", "/system/my/deleteItem", R"({"id":"1"})", 400},
      {"bad UTF-8", "POST", "/system/user/editGame", "{\"nickName\":\"\xff\xfe\"}", 400},
      {"deep nesting", "POST", "/system/user/rankSeed", deep, 400},
      {"over 64 KiB", "POST", "/system/user/addPoint",
       "{\"nickName\":\"" + std::string(64 * 1024, 'a') + "\"}", 413},
      {"GET on a POST route", "GET", "/system/user/sumExp", "", 405},
      {"POST on a GET route", "POST", "/getGameInfo", "{}", 405},
      {"DELETE", "DELETE", "/system/my/deleteItem", "", 405},
      {"unknown route", "POST", "/system/user/levelUp", "{}", 404},
      {"unknown top route", "GET", "/admin", "", 404},
  };
  for (const Case& c : cases) {
    auto answer = server.send(c.method, c.path, c.body, auth);
    EXPECT_EQ(answer.status, c.status) << c.what;
    // The code in the JSON body has to match the HTTP status, and a message has to come with it,
    // for refused routes and methods as well as for refused bodies.
    EXPECT_EQ(answer.body.value("code", 0), c.status) << c.what;
    EXPECT_FALSE(answer.body.value("msg", "").empty()) << c.what;
  }
  EXPECT_EQ(server.user(token), before);

  // This is no valid request line, so it is sent raw. The health call afterwards shows that the
  // server still takes connections.
  std::string garbage = rawExchange(server.port(), "GARBAGE\r\n\r\n").bytes;
  EXPECT_EQ(garbage.rfind("HTTP/1.1 400", 0), 0u) << garbage;
  EXPECT_EQ(server.get("/health").status, 200);
}

TEST(GameServer, KeepAliveServesRequestsOneAfterAnother) {
  ScopedServer server;
  std::string request = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
  // All three requests are sent together, before any reply is read. The last one asks for the
  // connection to be closed, which ends the stream after the third reply.
  std::string reply = rawExchange(server.port(), request + request +
                                                     "GET /health HTTP/1.1\r\nHost: x\r\n"
                                                     "Connection: close\r\n\r\n")
                          .bytes;
  std::size_t count = 0;
  // Counts status lines by searching on from one character past the last match. Three replies give
  // 3; a server that dropped the later requests would give fewer.
  for (std::size_t at = reply.find("HTTP/1.1 200"); at != std::string::npos;
       at = reply.find("HTTP/1.1 200", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 3u) << reply;
}

TEST(GameServer, ConcurrentRequestsForOneCharacterLoseNoUpdate) {
  // The sums at the end count every sumExp and every insertItem call, so the settings must let
  // calls that follow each other at once all take effect. Four server threads let requests of the
  // same player meet.
  ScopedServer server([](ServerSettings& s) {
    s.tickSeconds = 0;
    s.tickTolerance = 0;
    s.threads = 4;
    s.lootPace = {0, 1000};
  });
  std::string token = server.newPlayer("alice", "青云子");
  constexpr int kThreads = 8;
  constexpr int kEach = 15;
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, so the counters need no lock. They are added up after
  // the joins.
  std::vector<int> grants(kThreads, 0);
  std::vector<int> views(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        server.post("/system/user/sumExp", {{"level", -1}, {"hasExp", 0}}, token);
        auto ad = server.post("/system/user/adRecord", json::object(), token);
        // Only an ad view that was granted carries data, so refused ones add neither experience
        // nor a view. The grant is worked out from the random figure in the reply, as it can't be
        // known beforehand.
        if (ad.body.contains("data")) {
          grants[t] += 10 * ad.body["data"]["randomMin"].get<int>() * 12;
          views[t] += 1;
        }
        server.post("/system/my/insertItem", {{"itemId", "10101"}, {"name", "聚气丹"}}, token);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  int granted = 0;
  int viewed = 0;
  for (int t = 0; t < kThreads; ++t) {
    granted += grants[t];
    viewed += views[t];
  }
  json user = server.user(token);
  // There are 8 * 15 = 120 rounds, but just 10 ad views may succeed, however the threads
  // interleave. Experience must be 120 * 10 = 1200 plus the ad grants, and the bag must hold 120
  // items; a lost update would leave either one short.
  EXPECT_EQ(viewed, 10);
  EXPECT_EQ(user["adCount"], 10);
  EXPECT_EQ(user["adTimes"], 0);
  EXPECT_EQ(user["hasExp"], kThreads * kEach * 10 + granted);
  EXPECT_EQ(server.post("/system/my/searchItemById", json::object(), token).body["data"].size(),
            static_cast<std::size_t>(kThreads * kEach));
}

TEST(GameServer, DataSurvivesARestartOnTheSameDatabase) {
  // The process id in the folder's name keeps test runs going on at the same time out of each
  // other's database.
  auto folder =
      std::filesystem::temp_directory_path() / ("lingqi-restart-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  ServerSettings settings;
  settings.port = 0;
  settings.databasePath = (folder / "game.db").string();
  std::string error;
  {
    // This server creates the database file and leaves the scope before the next one opens it.
    GameServer first(settings);
    ASSERT_TRUE(first.start(error)) << error;
  }
  ScopedServer reopened([&](ServerSettings& s) { s.databasePath = settings.databasePath; });
  std::string token = reopened.newPlayer("alice", "青云子");
  {
    // Logs in to the existing account instead of creating a player, so the name it reads was
    // stored through another server object.
    ScopedServer again([&](ServerSettings& s) { s.databasePath = settings.databasePath; });
    EXPECT_EQ(again.user(again.login("alice"))["nickName"], "青云子");
  }
  std::filesystem::remove_all(folder);
}
