#include "api/Pending.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "api/ApiClient.h"
#include "api/ApiRequest.h"
#include "api/ResultUserData.h"
#include "core/ScopedEngine.h"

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
      server_.Post(reply.path, [reply](const httplib::Request&, httplib::Response& response) {
        response.status = reply.status;
        response.set_content(reply.body, "application/json");
      });
    }
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) {
      std::this_thread::yield();
    }
  }
  ~ReplyStub() {
    server_.stop();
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

TEST(Pending, UnreadableRepliesAndErrorStatusesReachOnlyTheFailureHandler) {
  struct Case {
    ReplyStub::Reply reply;
    std::string failureStart;
  };
  const std::vector<Case> cases = {
      {{"/text", 200, "<html>maintenance</html>"}, "unreadable reply"},
      {{"/empty", 200, ""}, "unreadable reply"},
      {{"/wrong-type", 200, R"({"code":"200","data":{}})"}, "unreadable reply: code"},
      {{"/nested", 200, R"({"code":200,"data":{"hasExp":1.5}})"}, "unreadable reply: data.hasExp"},
      {{"/list", 200, "[]"}, "unreadable reply"},
      {{"/refused", 503, R"({"code":503,"msg":"维护中"})"}, "HTTP 503 维护中"},
      {{"/bare", 502, "Bad Gateway"}, "HTTP 502"},
  };
  std::vector<ReplyStub::Reply> replies;
  for (const Case& c : cases) {
    replies.push_back(c.reply);
  }
  ReplyStub stub(replies);
  ScopedEngine engine;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.path);
    bool replied = false;
    std::optional<std::string> failure;
    ApiRequest request(stub.url(c.reply.path));
    ApiClient::Post<ResultUserData>(request)
        .Then([&replied](const ResultUserData&) { replied = true; })
        .Catch([&failure](const std::string& message) { failure = message; });
    for (int i = 0; i < 20000 && engine->http().outstanding() > 0; ++i) {
      engine->step(0.02f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(replied);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->rfind(c.failureStart, 0), 0u) << *failure;
  }
}

}  // namespace
