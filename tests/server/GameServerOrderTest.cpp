// One player's requests on separate connections: each is answered as if the ones received
// before it had been answered first, while other players' requests go on beside them. A write
// asks to be told to send its body ("Expect: 100-continue"), so that the test knows the server
// has received its header before it sends what comes after.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/RawExchange.h"
#include "support/Eventually.h"
#include "support/ScopedServer.h"

using nlohmann::json;

namespace {

std::string request(const std::string& method, const std::string& path, const std::string& token,
                    const std::string& body = "") {
  return method + " " + path + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

// A write whose header has been received and whose body the test sends when it chooses.
class HeldWrite {
 public:
  HeldWrite(const ScopedServer& server, const std::string& path, const std::string& token,
            const json& body)
      : connection_(server.port()), body_(body.dump()) {
    std::string head = request("POST", path, token, body_);
    head.resize(head.size() - body_.size());
    head.insert(head.size() - 2, "Expect: 100-continue\r\n");
    sent_ = connection_.send(head) && connection_.reply().first == "HTTP/1.1 100 Continue";
  }
  // Whether the server asked for the body.
  bool held() const { return sent_; }
  // Sends the body; the write's reply.
  json release() {
    connection_.send(body_);
    return json::parse(connection_.reply().second, nullptr, false);
  }

 private:
  RawConnection connection_;
  std::string body_;
  bool sent_ = false;
};

json answerOf(RawConnection& connection) {
  return json::parse(connection.reply().second, nullptr, false);
}

class GameServerOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    alice_ = server_.newPlayer("alice", "青云子");
    bob_ = server_.newPlayer("bob", "紫霄子");
  }

  ScopedServer server_;
  std::string alice_;
  std::string bob_;
};

TEST_F(GameServerOrder, AReadReceivedAfterAWriteWaitsForItAndNoOtherPlayerWaits) {
  ASSERT_EQ(server_.post("/system/my/insertItem", {{"itemId", "30101"}}, alice_).status, 200);
  const json bag = server_.post("/system/my/searchItemById", json::object(), alice_).body;
  ASSERT_EQ(bag["data"].size(), 1u);
  const int item = bag["data"][0]["id"];
  struct Case {
    const char* what;
    const char* writePath;
    json write;
    std::string read;
    std::function<json(const json& reply)> seen;  // what the read shows of the write
  };
  const Case cases[] = {
      {"a death mark, then the character",
       "/system/user/removeByUser",
       {{"registerFinish", "0"}},
       request("GET", "/getGameInfo", alice_),
       [](const json& reply) { return reply["user"]["registerFinish"]; }},
      {"the mark taken back, then the character",
       "/system/user/removeByUser",
       {{"registerFinish", "1"}},
       request("GET", "/getGameInfo", alice_),
       [](const json& reply) { return reply["user"]["registerFinish"]; }},
      {"equipping, then the bag",
       "/system/my/updateItem",
       {{"id", item}, {"equip", "1"}},
       request("POST", "/system/my/searchItemById", alice_, "{}"),
       [](const json& reply) { return reply["data"][0]["equip"]; }},
      {"taking off, then the bag",
       "/system/my/updateItem",
       {{"id", item}, {"equip", "0"}},
       request("POST", "/system/my/searchItemById", alice_, "{}"),
       [](const json& reply) { return reply["data"][0]["equip"]; }},
  };
  for (const Case& c : cases) {
    HeldWrite write(server_, c.writePath, alice_, c.write);
    ASSERT_TRUE(write.held()) << c.what;
    RawConnection reader(server_.port());
    ASSERT_TRUE(reader.send(c.read));
    RawConnection other(server_.port());
    ASSERT_TRUE(other.send(request("GET", "/getGameInfo", bob_)));
    EXPECT_EQ(answerOf(other).value("code", 0), 200) << c.what;
    EXPECT_FALSE(reader.answered()) << c.what;

    EXPECT_EQ(write.release().value("code", 0), 200) << c.what;
    const json read = answerOf(reader);
    ASSERT_EQ(read.value("code", 0), 200) << c.what;
    const std::string shown =
        c.write.contains("equip") ? c.write["equip"] : c.write["registerFinish"];
    EXPECT_EQ(c.seen(read), shown) << c.what;
  }
}

// A flood of one player's requests behind a held one is refused past a bound, at once and in
// the shape of the other refusals; what was let in is answered in turn.
TEST_F(GameServerOrder, APlayersRequestsWaitingPastABoundAreRefusedAtOnce) {
  HeldWrite write(server_, "/system/user/removeByUser", alice_, {{"registerFinish", "0"}});
  ASSERT_TRUE(write.held());
  std::vector<std::unique_ptr<RawConnection>> readers;
  for (int i = 0; i < 64; ++i) {
    readers.push_back(std::make_unique<RawConnection>(server_.port()));
    ASSERT_TRUE(readers.back()->send(request("GET", "/getGameInfo", alice_)));
  }
  // While the write is held, only a refusal can come back.
  const auto anyAnswered = [&] {
    for (auto& reader : readers) {
      if (reader->answered()) {
        return true;
      }
    }
    return false;
  };
  ASSERT_TRUE(eventually(
      anyAnswered, [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); },
      std::chrono::seconds(20)));
  std::vector<std::unique_ptr<RawConnection>> waiting;
  for (auto& reader : readers) {
    if (!reader->answered()) {
      waiting.push_back(std::move(reader));
      continue;
    }
    const auto [head, text] = reader->reply();
    EXPECT_EQ(head.rfind("HTTP/1.1 429", 0), 0u) << head;
    const json answer = json::parse(text, nullptr, false);
    EXPECT_EQ(answer.value("code", 0), 429);
    EXPECT_FALSE(answer.value("msg", "").empty());
  }
  EXPECT_FALSE(waiting.empty());
  EXPECT_EQ(server_.user(bob_).value("registerFinish", ""), "1");

  EXPECT_EQ(write.release().value("code", 0), 200);
  for (auto& reader : waiting) {
    const auto [head, text] = reader->reply();
    const json read = json::parse(text, nullptr, false);
    // Those refused after the check above are refusals too; the rest see the write.
    if (read.value("code", 0) == 429) {
      continue;
    }
    ASSERT_EQ(read.value("code", 0), 200) << head;
    EXPECT_EQ(read["user"]["registerFinish"], "0");
  }
}

}  // namespace

// A request refused before it runs (no such route, a wrong method, a token sent where none is
// read) gives up its place at once: the player's next request is not left waiting behind it.
TEST_F(GameServerOrder, ARequestRefusedBeforeItRunsLeavesThePlayersLineFree) {
  struct Case {
    const char* what;
    std::string refused;
    int status;
  };
  const Case cases[] = {
      {"no such route", request("GET", "/system/user/nothingHere", alice_), 404},
      {"a wrong method", request("DELETE", "/getGameInfo", alice_), 405},
      {"a token on the health check", request("GET", "/health", alice_), 200},
  };
  for (const Case& c : cases) {
    RawConnection connection(server_.port());
    ASSERT_TRUE(connection.send(c.refused)) << c.what;
    EXPECT_EQ(connection.reply().first.substr(9, 3), std::to_string(c.status)) << c.what;
    RawConnection next(server_.port());
    ASSERT_TRUE(next.send(request("GET", "/getGameInfo", alice_))) << c.what;
    EXPECT_EQ(answerOf(next).value("code", 0), 200) << c.what;
  }
}
