#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "api/ApiClient.h"
#include "api/ApiRequest.h"
#include "api/InfoResult.h"
#include "api/LoginModel.h"
#include "api/LoginResult.h"
#include "api/Pending.h"
#include "api/Result.h"
#include "core/ScopedEngine.h"
#include "core/global.h"
#include "data/PersonData.h"
#include "game/GameServer.h"
#include "platform/Http.h"

// The real game server on an ephemeral loopback port with a database of its own, and an
// engine whose global::url points at it. Calls are awaited by stepping the engine's frames.
class ApiServerTest : public ::testing::Test {
 protected:
  template <class T>
  struct Outcome {
    std::optional<T> reply;
    std::optional<std::string> failure;
  };

  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "lingqi-api-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    ServerSettings settings;
    settings.port = 0;
    settings.databasePath = (folder_ / "game.db").string();
    server_ = std::make_unique<GameServer>(settings);
    std::string error;
    ASSERT_TRUE(server_->start(error)) << error;
    savedUrl_ = global::url;
    global::url = "http://127.0.0.1:" + std::to_string(server_->port());
    engine_ = std::make_unique<ScopedEngine>();
  }

  void TearDown() override {
    engine_.reset();
    server_.reset();
    global::url = savedUrl_;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  engine::Engine& engine() { return **engine_; }
  engine::Http& http() { return engine().http(); }

  // Steps frames until done holds; bounded so that a lost reply fails instead of hanging.
  bool pumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 20000 && !done(); ++i) {
      engine().step(0.02f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // Until every call made so far has run its continuation.
  bool settleAll() {
    return pumpUntil([this] { return http().outstanding() == 0; });
  }

  template <class T>
  Outcome<T> settle(Pending<T> pending) {
    auto outcome = std::make_shared<Outcome<T>>();
    pending.Then([outcome](const T& reply) { outcome->reply = reply; })
        .Catch([outcome](const std::string& message) { outcome->failure = message; });
    EXPECT_TRUE(pumpUntil([&] { return outcome->reply || outcome->failure; }));
    return *outcome;
  }

  // The reply of a call that must not fail.
  template <class T>
  T reply(Pending<T> pending) {
    Outcome<T> outcome = settle(std::move(pending));
    EXPECT_FALSE(outcome.failure) << outcome.failure.value_or("");
    return outcome.reply.value_or(T{});
  }

  static ApiRequest to(const std::string& path) { return ApiRequest(global::url + path); }

  template <class T, class Body>
  T post(const std::string& path, const Body& body) {
    ApiRequest request = to(path);
    request.setBody(body);
    return reply(ApiClient::Post<T>(request));
  }

  InfoResult gameInfo() { return reply(ApiClient::Get<InfoResult>(global::url + "/getGameInfo")); }

  // Registers the account, logs in and sets the bearer header; returns the token.
  std::string signIn(const std::string& name, const std::string& password = "secret-1") {
    const LoginResult registered =
        post<LoginResult>("/register", LoginModel{name, password, password});
    EXPECT_EQ(registered.code, 200) << registered.msg;
    const LoginResult login = post<LoginResult>("/login", LoginModel{name, password, ""});
    EXPECT_EQ(login.code, 200) << login.msg;
    EXPECT_FALSE(login.token.empty());
    http().setDefaultHeader("Authorization", "Bearer " + login.token);
    return login.token;
  }

  // A character as the creation page rolls it, within the creation ranges.
  static PersonData rolled(const std::string& nickName) {
    PersonData person;
    person.nickName = nickName;
    person.hp = 35;
    person.mp = 40;
    person.dc1 = 2;
    person.dc2 = 7;
    person.mc1 = 3;
    person.mc2 = 6;
    person.ac = 1;
    person.mac = 2;
    person.jlg = 4;
    person.mlg = 10;
    person.df = 3;
    person.ld = 1;
    person.tz = "凡体";
    return person;
  }

  // Signs in a new account and creates its character; returns the server's record.
  PersonData createCharacter(const std::string& name, const std::string& nickName) {
    signIn(name);
    const Result created = post<Result>("/system/user/editGame", rolled(nickName));
    EXPECT_EQ(created.code, 200) << created.msg;
    const InfoResult info = gameInfo();
    EXPECT_EQ(info.code, 200) << info.msg;
    return info.user;
  }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<GameServer> server_;
  std::string savedUrl_;
  std::unique_ptr<ScopedEngine> engine_;
};
