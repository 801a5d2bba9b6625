#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "account/GameScene.h"
#include "core/global.h"
#include "game/GameServer.h"
#include "game/ServerSettings.h"

// The shipped layout over a second game server whose clock the test moves (`seconds`), so
// that ticks, breakthroughs and time away need no waiting on the wall clock.
class TimedServerScene : public GameScene {
 protected:
  void beforeStart() override {
    plainUrl = global::url;
    ServerSettings settings;
    settings.port = 0;
    settings.databasePath = ":memory:";
    settings.clock = [this] {
      std::lock_guard wait(replyGate);
      return seconds.load();
    };
    timed = std::make_unique<GameServer>(settings);
    std::string error;
    ASSERT_TRUE(timed->start(error)) << error;
    global::url = "http://127.0.0.1:" + std::to_string(timed->port());
  }
  void TearDown() override {
    GameScene::TearDown();
    timed.reset();
  }

  std::atomic<double> seconds = 1'000'000;
  // Held by a test, it keeps the server's answers to signed-in calls back: each one reads the
  // clock first.
  std::mutex replyGate;
  std::unique_ptr<GameServer> timed;
  // The other real server of the scene, on the wall clock and never held.
  std::string plainUrl;
};
