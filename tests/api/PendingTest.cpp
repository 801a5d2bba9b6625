/*
 * Checks how a typed API call ends when the server's reply is odd: with a value in the Then
 * handler or with a message in the Catch handler, plus a line in the error log. A stub server
 * gives each path a canned status and body, the call is made through ApiClient, and settle steps
 * the engine until nothing is outstanding, after which the captured results are compared. The
 * first test covers replies that must fail, the second which wrongly typed fields are tolerated
 * and which are not. Handlers write to locals of the loop body, so settle has to run before those
 * go out of scope.
 */
#include "api/Pending.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "api/ApiClient.h"
#include "api/ApiRequest.h"
#include "api/InfoResult.h"
#include "api/ResultData.h"
#include "api/ResultItemData.h"
#include "api/ResultUserData.h"
#include "platform/Log.h"
#include "support/ScopedEngine.h"

namespace {

// Replies the real server never gives: each path answers with a fixed status and body.
class ReplyStub {
 public:
  struct Reply {
    std::string path;
    int status;
    std::string body;
  };

  explicit ReplyStub(const std::vector<Reply>& replies) {
    for (const Reply& reply : replies) {
      // Captures the reply by value, because the handlers run long after the caller's vector,
      // often a temporary, is gone.
      const auto answer = [reply](const httplib::Request&, httplib::Response& response) {
        response.status = reply.status;
        response.set_content(reply.body, "application/json");
      };
      // Registered for both methods, so a case can be fetched by GET or POST without saying which.
      server_.Get(reply.path, answer);
      server_.Post(reply.path, answer);
    }
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Returns once the server accepts calls, so a request made right after construction is not
    // refused.
    while (!server_.is_running()) {
      std::this_thread::yield();
    }
  }
  ~ReplyStub() {
    server_.stop();
    // The thread runs inside server_, so it must end before the members are destroyed.
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// Runs the frames until every call made so far has settled.
void settle(engine::Engine& engine) {
  // Bounded at 20000 steps with at least 1 ms of sleep each, so a lost reply gives up after some
  // 20 seconds or more. Nothing is reported here; the caller's own expectations then fail.
  for (int i = 0; i < 20000 && engine.http().outstanding() > 0; ++i) {
    engine.step(0.02f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(Pending, UnreadableRepliesAndErrorStatusesReachTheFailureHandlerInThePlayersWords) {
  struct Case {
    ReplyStub::Reply reply;
    // The sentence for the player. For an error status it is the reply's msg when that can be
    // read, even beside a code of the wrong type as in the 503 case, and otherwise a general
    // sentence with the status number, as for 502.
    std::string told;
    // A part of the log line, which carries the path and the technical cause that the player is
    // not shown.
    std::string logged;
  };
  const std::vector<Case> cases = {
      {{"/text", 200, "<html>maintenance</html>"}, "服务器的答复无法读取", "/text: malformed JSON"},
      {{"/empty", 200, ""}, "服务器的答复无法读取", "/empty: malformed JSON"},
      {{"/wrong-type", 200, R"({"code":"200","data":{}})"},
       "服务器的答复无法读取",
       "/wrong-type: code: expected a 32-bit integer"},
      {{"/nested", 200, R"({"code":200,"data":{"hasExp":1.5}})"},
       "服务器的答复无法读取",
       "/nested: data.hasExp"},
      {{"/list", 200, "[]"}, "服务器的答复无法读取", "/list: expected an object"},
      {{"/refused", 503, R"({"code":"503","msg":"维护中"})"},
       "维护中",
       "/refused answered HTTP 503 维护中"},
      {{"/bare", 502, "Bad Gateway"}, "服务器出错（502）", "/bare answered HTTP 502"},
  };
  std::vector<ReplyStub::Reply> replies;
  for (const Case& c : cases) {
    replies.push_back(c.reply);
  }
  ReplyStub stub(replies);
  ScopedEngine engine;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.path);
    // Opened anew for each case, so a match cannot come from an earlier call.
    engine::Log::Capture log;
    bool replied = false;
    std::optional<std::string> failure;
    ApiRequest request(stub.url(c.reply.path));
    ApiClient::Post<ResultUserData>(request)
        .Then([&replied](const ResultUserData&) { replied = true; })
        .Catch([&failure](const std::string& message) { failure = message; });
    settle(*engine);
    EXPECT_FALSE(replied);
    // An optional without a value is unequal to any string, so this also proves that the failure
    // handler ran.
    EXPECT_EQ(failure, c.told);
    EXPECT_TRUE(log.contains(engine::Log::Level::Error, c.logged)) << c.logged;
  }
}

// Each endpoint's reply is read for the fields the game uses there and nothing else.
TEST(Pending, OnlyTheFieldsTheGameReadsMustHaveTheirType) {
  struct Case {
    const char* what;
    ReplyStub::Reply reply;
    // The field the reply handler looks at, with the value it must see; empty when the reply
    // cannot be read.
    std::string seen;
  };
  // The cases come in contrasts: a wrong type in a field the game ignores still gives a value,
  // while the same kind of error in a field it reads fails the whole reply. For example nickName 7
  // passes at sumExp, but nickName 5 in a ranking entry does not.
  const std::vector<Case> cases = {
      {"unread msg and nickName",
       {"/system/user/sumExp", 200,
        R"({"code":200,"msg":5,"data":{"hasExp":12,"level":2,"nickName":7,"md":"?"}})"},
       "hasExp 12"},
      {"hasExp as a text",
       {"/system/user/sumExp", 200, R"({"code":200,"data":{"hasExp":"12"}})"},
       ""},
      {"data as a text", {"/system/user/sumExp", 200, R"({"code":200,"data":"none"})"}, ""},
      {"the server's bookkeeping as numbers",
       {"/getGameInfo", 200,
        R"({"code":200,"msg":"ok","user":{"loginDate":1700000000,"createTime":17,"userName":3,)"
        R"("exp":"many","Inventoryitems":{},"absorbExp":10}})"},
       "absorbExp 10"},
      {"a read field of the character",
       {"/getGameInfo", 200, R"({"code":200,"user":{"absorbExp":"10"}})"},
       ""},
      {"an unread field of a ranking entry",
       {"/system/user/rank", 200,
        R"({"code":200,"data":[{"nickName":"甲","hasExp":3},{"nickName":"乙","userId":"x"}]})"},
       "nickName 乙"},
      {"a read field of a ranking entry",
       {"/system/user/rank", 200, R"({"code":200,"data":[{"nickName":"甲"},{"nickName":5}]})"},
       ""},
      {"an item query's unexamined code",
       {"/system/my/searchItemById", 200, R"({"code":"ok","data":[{"name":"青锋剑"}]})"},
       "name 青锋剑"},
  };
  ScopedEngine engine;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One stub a case: several cases answer at the same path.
    ReplyStub stub({c.reply});
    engine::Log::Capture log;
    // Stays empty unless the reply handler runs, which is what an empty expected value stands for.
    std::string seen;
    std::optional<std::string> failure;
    const std::string uri = stub.url(c.reply.path);
    const auto failed = [&failure](const std::string& message) { failure = message; };
    const std::string_view path = c.reply.path;
    // The path selects the result type, and with it the set of fields that must be well typed.
    if (path == "/getGameInfo") {
      ApiClient::Get<InfoResult>(uri)
          .Then([&seen](const InfoResult& r) {
            seen = "absorbExp " + std::to_string(r.user.absorbExp);
          })
          .Catch(failed);
    } else if (path == "/system/user/rank") {
      ApiClient::Post<ResultData>(ApiRequest(uri))
          .Then([&seen](const ResultData& r) { seen = "nickName " + r.data.at(1).nickName; })
          .Catch(failed);
    } else if (path == "/system/my/searchItemById") {
      ApiClient::Post<ResultItemData>(ApiRequest(uri))
          .Then([&seen](const ResultItemData& r) { seen = "name " + r.data.at(0).name; })
          .Catch(failed);
    } else {
      ApiClient::Post<ResultUserData>(ApiRequest(uri))
          .Then([&seen](const ResultUserData& r) {
            seen = "hasExp " + std::to_string(r.data.hasExp);
          })
          .Catch(failed);
    }
    settle(*engine);
    EXPECT_EQ(seen, c.seen);
    // Exactly one outcome is allowed: either a value was seen or the failure handler ran, and the
    // log line below must agree with it.
    EXPECT_EQ(failure.has_value(), c.seen.empty());
    EXPECT_EQ(log.contains(engine::Log::Level::Error, "unreadable reply from " + uri),
              c.seen.empty());
  }
}

}  // namespace
