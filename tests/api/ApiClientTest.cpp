/*
 * Checks how a call made with ApiClient ends: either its reply handler or its failure handler gets
 * the outcome. Error statuses, lost connections and exceptions thrown by a reply handler all count
 * as failures. A refused login is different: it arrives as an ordinary reply whose code is 401.
 * Calls are only started by Get and Post, so the tests wait with settle, reply or settleAll before
 * looking at results.
 */
#include "api/ApiClient.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/InfoResult.h"
#include "api/Rank.h"
#include "api/ResultData.h"
#include "core/global.h"
#include "support/ServerEngine.h"

namespace {

class ApiClientTest : public ::testing::Test, public ServerEngine {};

TEST_F(ApiClientTest, ErrorStatusesReachOnlyTheFailureHandler) {
  signIn("status");
  struct Case {
    const char* what;
    std::string path;
    nlohmann::json body;
  };
  const std::vector<Case> cases = {
      {"unknown route", "/nowhere", nlohmann::json::object()},
      {"wrong type", "/system/user/rank", {{"total", "yes"}, {"level", 1}}},
      {"not an object", "/system/user/rank", nlohmann::json::array({1, 2})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ApiRequest request = to(c.path);
    // The same request is posted twice below, with and without a failure handler.
    request.setBody(c.body);
    bool replied = false;
    std::optional<std::string> failure;
    ApiClient::Post<ResultData>(request)
        .Then([&replied](const ResultData&) { replied = true; })
        .Catch([&failure](const std::string& message) { failure = message; });
    ASSERT_TRUE(settleAll());
    EXPECT_FALSE(replied);
    // Asserted, not just expected, because the lines after it read the message.
    ASSERT_TRUE(failure.has_value());
    // The player reads the server's words, or a word of the game's: the status goes to the log.
    EXPECT_EQ(failure->find("HTTP"), std::string::npos) << *failure;
    EXPECT_FALSE(failure->empty());

    // Without a failure handler the failure is dropped and the reply handler still never runs.
    ApiClient::Post<ResultData>(request).Then([&replied](const ResultData&) { replied = true; });
    ASSERT_TRUE(settleAll());
    EXPECT_FALSE(replied);
  }
}

TEST_F(ApiClientTest, TransportFailuresReachTheFailureHandlerOrAreDropped) {
  // Nothing listens on this port, so the call fails without any reply from a server.
  global::url = "http://127.0.0.1:1";
  bool replied = false;
  const Outcome<InfoResult> outcome =
      settle(ApiClient::Get<InfoResult>(global::url + "/getGameInfo"));
  EXPECT_FALSE(outcome.reply);
  ASSERT_TRUE(outcome.failure);
  EXPECT_FALSE(outcome.failure->empty());

  ApiClient::Get<InfoResult>(global::url + "/getGameInfo").Then([&replied](const InfoResult&) {
    replied = true;
  });
  ASSERT_TRUE(settleAll());
  EXPECT_FALSE(replied);
}

TEST_F(ApiClientTest, AFailingReplyHandlerRejectsTheCallWithItsMessage) {
  std::optional<std::string> failure;
  // The failure handler is attached after the throwing one, and receives the exception's text as
  // the failure message.
  ApiClient::Get<InfoResult>(global::url + "/getGameInfo")
      .Then([](const InfoResult&) { throw std::runtime_error("处理失败"); })
      .Catch([&failure](const std::string& message) { failure = message; });
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(failure, "处理失败");
}

TEST_F(ApiClientTest, ClearedHeadersCarryNoAuthorizationUntilTheNextLogin) {
  signIn("headers");
  EXPECT_EQ(gameInfo().code, 200);
  // A call made before the clear keeps the header it was made with.
  Pending<InfoResult> before = ApiClient::Get<InfoResult>(global::url + "/getGameInfo");
  http().clearDefaultHeaders();
  EXPECT_EQ(reply(std::move(before)).code, 200);

  const InfoResult refused = gameInfo();
  // Both the reading and the posting route answer 401 in the reply's code, so callers have to look
  // at the code even when a reply arrives.
  EXPECT_EQ(refused.code, 401);
  EXPECT_FALSE(refused.msg.empty());
  EXPECT_EQ(post<ResultData>("/system/user/rank", Rank{true, 0}).code, 401);
}

TEST_F(ApiClientTest, CallsOverlapAndEachGetsItsOwnReply) {
  signIn("overlap");
  std::vector<int> codes;
  const auto keep = [&codes](const ResultData& reply) { codes.push_back(reply.code); };
  ApiRequest rank = to("/system/user/rank");
  rank.setBody(Rank{true, 0});
  ApiClient::Post<ResultData>(rank).Then(keep);
  ApiClient::Get<ResultData>(global::url + "/getGameInfo").Then(keep);
  // Cleared between calls that are still under way: the first two were made with the header and
  // succeed, the third is made without it and is refused.
  http().clearDefaultHeaders();
  ApiClient::Post<ResultData>(rank).Then(keep);
  ASSERT_TRUE(settleAll());
  // Replies may arrive in another order than the calls were made, so the codes are sorted before
  // comparing.
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<int>{200, 200, 401}));
}

}  // namespace
