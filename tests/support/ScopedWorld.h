#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "support/ScopedServer.h"
#include "world/WorldServer.h"
#include "world/WorldSettings.h"

// The real world server on an ephemeral loopback port, with the real game server it asks whose
// a token is; both stopped on scope exit.
class ScopedWorld {
 public:
  explicit ScopedWorld(const std::function<void(WorldSettings&)>& adjust = {})
      : game_([](ServerSettings& s) {
          // Tests register many players from one address.
          s.registrationsPerAddress = {1e9, 1e9};
        }),
        server_(settings(game_, adjust)) {
    std::string error;
    started_ = server_.start(error);
    EXPECT_TRUE(started_) << error;
  }

  unsigned short port() const { return server_.port(); }
  unsigned short metricsPort() const { return server_.metricsPort(); }
  const ScopedServer& game() const { return game_; }

  // The bearer token of a new account whose character has the nickname.
  std::string token(const std::string& nickName) {
    return game_.newPlayer("player" + std::to_string(++accounts_), nickName);
  }

 private:
  static WorldSettings settings(const ScopedServer& game,
                                const std::function<void(WorldSettings&)>& adjust) {
    WorldSettings s;
    s.port = 0;
    s.gameServer = "http://127.0.0.1:" + std::to_string(game.port());
    if (adjust) {
      adjust(s);
    }
    return s;
  }

  ScopedServer game_;
  WorldServer server_;
  bool started_ = false;
  std::atomic<int> accounts_{0};
};
