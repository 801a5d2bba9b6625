/*
 * Makes typed API calls on an engine of its own and blocks the test until each reply is in. signIn
 * has to come first: it creates the engine, points global::url at the server and puts the login
 * token into the default headers. call and get then pass their Pending to settle, which steps that
 * engine until the callback has run.
 */
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "api/ApiClient.h"
#include "api/ApiRequest.h"
#include "api/LoginModel.h"
#include "api/LoginResult.h"
#include "api/Pending.h"
#include "core/global.h"
#include "platform/Engine.h"
#include "platform/Http.h"
#include "support/ScopedEngine.h"

// The player's account reached from beside a scripted client, the way the game itself reaches
// the server: to give items or to look at what the server holds. global::url is restored when
// it goes.
class BesideClient {
 public:
  BesideClient() = default;
  ~BesideClient() {
    engine_.reset();
    if (saved_) {
      global::url = *saved_;
    }
  }
  BesideClient(const BesideClient&) = delete;
  BesideClient& operator=(const BesideClient&) = delete;

  void signIn(const std::string& url, const std::string& name, const std::string& password) {
    engine_.emplace();
    // Saved on the first sign-in only, so that a second one cannot replace the address to restore
    // with a test server's.
    if (!saved_) {
      saved_ = global::url;
    }
    global::url = url;
    const LoginResult login = call<LoginResult>("/login", LoginModel{name, password, ""});
    ASSERT_EQ(login.code, 200) << login.msg;
    (*engine_)->http().setDefaultHeader("Authorization", "Bearer " + login.token);
  }

  template <class T>
  T call(const std::string& path, const auto& body) {
    ApiRequest request(global::url + path);
    request.setBody(body);
    return settle(ApiClient::Post<T>(request), path);
  }
  template <class T>
  T get(const std::string& path) {
    return settle(ApiClient::Get<T>(global::url + path), path);
  }

 private:
  template <class T>
  T settle(Pending<T> pending, const std::string& path) {
    T reply;
    bool done = false;
    pending.Then([&](const T& answer) {
      reply = answer;
      done = true;
    });
    // The 1 ms sleeps give a reply at least five seconds of wall time; after that the test is
    // marked failed and the default-initialised reply is returned.
    for (int i = 0; i < 5000 && !done; ++i) {
      (*engine_)->step(0.02f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(done) << path;
    return reply;
  }

  std::optional<ScopedEngine> engine_;
  std::optional<std::string> saved_;
};
