#include <stdlib.h>

#include <filesystem>
#include <future>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/metrics/MetricRegistry.h"
#include "game/GameRoutes.h"
#include "game/RouteReply.h"
#include "game/RouteRequest.h"
#include "game/ServerSettings.h"

namespace {

// The routes over a database in a fresh folder, called in-process one request at a time.
class TokenCache : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "lingqi-token-cache-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    ServerSettings settings;
    settings.databasePath = (folder_ / "game.db").string();
    routes_ = std::make_unique<GameRoutes>(settings, metrics_);
    std::string error;
    ASSERT_TRUE(routes_->open(error)) << error;
  }
  void TearDown() override {
    routes_->drain();
    routes_.reset();
    std::filesystem::remove_all(folder_);
  }

  nlohmann::json call(const std::string& method, const std::string& path, const std::string& token,
                      const nlohmann::json& body = {}) {
    std::promise<GameRoutes::Rendering> done;
    auto rendering = done.get_future();
    routes_->handleAsync(
        {method, path, token.empty() ? "" : "Bearer " + token, body.is_null() ? "" : body.dump()},
        [&done](GameRoutes::Rendering reply) { done.set_value(std::move(reply)); });
    return nlohmann::json::parse(rendering.get()().body);
  }
  std::string login(const nlohmann::json& account) {
    return call("POST", "/login", "", account).value("token", "");
  }

  std::filesystem::path folder_;
  MetricRegistry metrics_;
  std::unique_ptr<GameRoutes> routes_;
};

// Each login hands out a new token, and the old one is never presented again: the copies kept
// in memory must not pile up with every login over the life of the server.
TEST_F(TokenCache, LoggingInAgainDropsTheAccountsCachedTokens) {
  const nlohmann::json account = {
      {"username", "returning"}, {"password", "secret1"}, {"confirmPassword", "secret1"}};
  ASSERT_EQ(call("POST", "/register", "", account)["code"], 200);
  std::string first;
  for (int i = 0; i < 5; ++i) {
    const std::string token = login(account);
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(call("GET", "/getGameInfo", token)["code"], 200);
    EXPECT_EQ(routes_->cachedTokens(), 1u) << "after login " << i + 1;
    if (first.empty()) {
      first = token;
    }
  }
  // An older token still works: it is read again from the database.
  EXPECT_EQ(call("GET", "/getGameInfo", first)["code"], 200);
  EXPECT_EQ(routes_->cachedTokens(), 2u);
}

}  // namespace
