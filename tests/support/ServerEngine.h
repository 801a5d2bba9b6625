#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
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
#include "core/global.h"
#include "data/PersonData.h"
#include "platform/Engine.h"
#include "platform/Http.h"
#include "support/ScopedEngine.h"
#include "support/ScopedServer.h"

// A real engine whose global::url points at the real game server, in-process on an ephemeral
// loopback port; both go, and global::url is restored, when it goes. Calls are awaited by
// stepping the engine's frames.
class ServerEngine {
 public:
  // The server's clock: the system's, or `seconds`, which the test moves on.
  enum class Clock { wall, test };

  template <class T>
  struct Outcome {
    std::optional<T> reply;
    std::optional<std::string> failure;
  };

  explicit ServerEngine(Clock clock = Clock::wall)
      : server_([this, clock](ServerSettings& s) {
          s.clock = nullptr;
          if (clock == Clock::test) {
            s.clock = [this] {
              std::lock_guard wait(replyGate);
              return seconds.load();
            };
          }
        }),
        savedUrl_(std::exchange(global::url, server_.url())) {}
  ~ServerEngine() {
    engine_.reset();
    global::url = savedUrl_;
  }
  ServerEngine(const ServerEngine&) = delete;
  ServerEngine& operator=(const ServerEngine&) = delete;

  engine::Engine& engine() { return **engine_; }
  engine::Http& http() { return engine().http(); }
  ScopedServer& server() { return server_; }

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

  // With the test clock: the server's time in seconds.
  std::atomic<double> seconds = 1'000'000;
  // Held by a test, it keeps the server's answers to signed-in calls back: each one reads the
  // test clock first.
  std::mutex replyGate;

 private:
  ScopedServer server_;
  std::string savedUrl_;
  std::optional<ScopedEngine> engine_{std::in_place};
};
