#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/PostFrom.h"
#include "support/ScopedServer.h"

using nlohmann::json;

namespace {

constexpr const char* kWrongPassword = "用户名或密码错误";

json loginBody(const std::string& name, const std::string& password) {
  return {{"username", name}, {"password", password}, {"confirmPassword", ""}};
}

json registerBody(const std::string& name) {
  return {{"username", name}, {"password", "secret1"}, {"confirmPassword", "secret1"}};
}

// Runs `each` on `threads` threads at once, `rounds` times each; `each` gets thread and round.
void inParallel(int threads, int rounds, const std::function<void(int, int)>& each) {
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    running.emplace_back([&, t] {
      for (int r = 0; r < rounds; ++r) {
        each(t, r);
      }
    });
  }
  for (std::thread& thread : running) {
    thread.join();
  }
}

}  // namespace

// Guesses sent in parallel must not pass the lock-out on one another's heels: each is counted
// before its password is checked, so at most five are checked per window.
TEST(LoginLimits, ParallelGuessersGetAtMostFivePasswordsChecked) {
  ScopedServer server;
  ASSERT_EQ(server.post("/register", registerBody("victim")).body.value("code", 0), 200);
  std::atomic<int> checked{0};
  std::atomic<int> locked{0};
  auto guess = [&](int t, int r) {
    auto reply = server.post("/login", loginBody("victim", "guess" + std::to_string(t * 100 + r)));
    if (reply.body.value("msg", "") == kWrongPassword) {
      ++checked;
    } else if (reply.body.value("code", 0) == 429) {
      ++locked;
    }
  };
  inParallel(8, 6, guess);
  EXPECT_LE(checked.load(), 5);
  EXPECT_GE(checked.load(), 1);
  EXPECT_EQ(checked + locked, 48);
  // The right password from the same address waits out the lock too.
  EXPECT_TRUE(server.login("victim").empty());

  // Once the window has passed since the last counted guess the owner gets in, and the count
  // starts again from nothing.
  server.advance(15 * 60);
  EXPECT_FALSE(server.login("victim").empty());
  checked = 0;
  locked = 0;
  inParallel(8, 2, guess);
  EXPECT_LE(checked.load(), 5);
  EXPECT_GE(checked.load(), 1);
}

// Naming a player and failing must not lock the player out: the lock holds for the address that
// failed, and the right password from another address logs in.
TEST(LoginLimits, ALockedNameStillLogsInFromAnAddressThatDidNotFail) {
  ScopedServer server;
  ASSERT_EQ(server.post("/register", registerBody("player")).body.value("code", 0), 200);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(postFrom("127.0.0.3", server.port(), "/login", loginBody("player", "wrong-pass"))
                  .value("msg", ""),
              kWrongPassword);
  }
  json attacker = postFrom("127.0.0.3", server.port(), "/login", loginBody("player", "secret1"));
  EXPECT_EQ(attacker.value("code", 0), 429);
  EXPECT_EQ(attacker.value("token", "x"), "");
  json owner = postFrom("127.0.0.4", server.port(), "/login", loginBody("player", "secret1"));
  EXPECT_EQ(owner.value("code", 0), 200) << owner.dump();
  EXPECT_FALSE(owner.value("token", "").empty());
}

// One address may register a few accounts a minute, however many connections it opens; another
// address is not held back by it, and the allowance refills with time.
TEST(LoginLimits, RegistrationsArePerAddressAndLimited) {
  ScopedServer server;
  std::atomic<int> made{0};
  std::atomic<int> refused{0};
  inParallel(8, 4, [&](int t, int r) {
    auto reply = server.post("/register", registerBody("flood" + std::to_string(t * 10 + r)));
    int code = reply.body.value("code", 0);
    made += code == 200;
    if (code == 429) {
      ++refused;
      EXPECT_EQ(reply.body.value("msg", ""), "注册过于频繁，请稍后再试");
    }
  });
  EXPECT_EQ(made.load(), 5);
  EXPECT_EQ(refused.load(), 27);
  EXPECT_EQ(
      postFrom("127.0.0.5", server.port(), "/register", registerBody("neighbour")).value("code", 0),
      200);
  server.advance(12);
  EXPECT_EQ(server.post("/register", registerBody("later")).body.value("code", 0), 200);
}

// Spraying one password over many names spends the address's failures; a correct login
// spends nothing, and a bucket that ran dry holds back no other address.
TEST(LoginLimits, FailedLoginsAcrossNamesAreLimitedPerAddress) {
  ScopedServer server([](ServerSettings& s) { s.loginFailuresPerAddress = {3.0 / 900, 3}; });
  ASSERT_EQ(server.post("/register", registerBody("honest")).body.value("code", 0), 200);
  for (int i = 0; i < 6; ++i) {
    EXPECT_FALSE(server.login("honest").empty()) << "success " << i;
  }
  struct Step {
    const char* name;
    const char* password;
    int code;
    const char* msg;
  };
  const Step steps[] = {
      {"spray1", "123456", 400, kWrongPassword},
      {"spray2", "123456", 400, kWrongPassword},
      {"honest", "123456", 400, kWrongPassword},
      {"spray3", "123456", 429, "登录失败次数过多，请稍后再试"},
      {"honest", "secret1", 429, "登录失败次数过多，请稍后再试"},
  };
  for (const Step& step : steps) {
    auto reply = server.post("/login", loginBody(step.name, step.password));
    EXPECT_EQ(reply.body.value("code", 0), step.code) << step.name << " " << step.password;
    EXPECT_EQ(reply.body.value("msg", ""), step.msg) << step.name << " " << step.password;
  }
  EXPECT_EQ(postFrom("127.0.0.6", server.port(), "/login", loginBody("honest", "secret1"))
                .value("code", 0),
            200);
  server.advance(300);
  EXPECT_FALSE(server.login("honest").empty());
}

// With the hashing threads busy and their queue full, a login is refused at once as busy rather
// than waiting; every request still gets an answer.
TEST(LoginLimits, LoginsPastTheHashingQueueAreRefusedAsBusy) {
  ScopedServer server([](ServerSettings& s) {
    s.hashThreads = 1;
    s.hashQueue = 1;
    s.loginFailuresPerAddress = {1000, 1000};
  });
  std::atomic<bool> busy{false};
  std::atomic<int> unanswered{0};
  inParallel(8, 25, [&](int t, int r) {
    if (busy) {
      return;
    }
    auto reply = server.post("/login", loginBody("nobody" + std::to_string(t * 100 + r), "x"));
    if (reply.body.value("code", 0) == 503) {
      EXPECT_EQ(reply.body.value("msg", ""), "服务器繁忙，请稍后再试");
      EXPECT_EQ(reply.status, 200);
      busy = true;
    } else if (reply.body.value("msg", "") != kWrongPassword) {
      ++unanswered;
    }
  });
  EXPECT_TRUE(busy);
  EXPECT_EQ(unanswered.load(), 0);
}
