#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "Game.h"
#include "core/global.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/LayoutLoader.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/widgets/Text.h"
#include "realtime/NettyService.h"
#include "support/LogWatch.h"
#include "support/RefusingPort.h"
#include "support/ScopedEngine.h"
#include "support/SilentWorld.h"

// The shipped layout loaded into a real engine over a temporary data folder, before its first
// frame. The main page enters the lobby of a world server that never answers; the game server
// refuses every connection. A test fails on an
// error line in the log unless it said it expects it (expectLogError, or tolerateLogError where it
// may not come); a fixture that overrides TearDown calls this one's.
class ShellScene : public ::testing::Test {
 protected:
  void SetUp() override {
    // Before the layout: some controllers take the address when they are made.
    NettyService::Instance().port = silentWorld.port();
    global::url = "http://127.0.0.1:" + std::to_string(noGameServer.port());
    Game::registerComponents(registry);
    const auto loaded = engine::LayoutLoader(registry).load(
        std::filesystem::path(LINGQI_ASSETS_DIR) / "layout" / "main.json", game->scene().root());
    ASSERT_TRUE(loaded.ok) << loaded.error;
  }
  void TearDown() override { logWatch_.check(); }

  void expectLogError(const std::string& text) { logWatch_.expectError(text); }
  // For errors that a race or the machine's load may or may not bring about.
  void tolerateLogError(const std::string& text) { logWatch_.tolerateError(text); }

  engine::GameObject& object(std::string_view path) {
    engine::GameObject* found = game->scene().find(path);
    if (found == nullptr) {
      ADD_FAILURE() << "no object at " << path;
      return game->scene().root();
    }
    return *found;
  }
  bool active(std::string_view path) { return object(path).activeInHierarchy(); }
  // The first text widget of the object.
  std::string text(std::string_view path) {
    const auto* widget = object(path).getComponentInChildren<engine::Text>();
    return widget != nullptr ? widget->text() : "(no text widget)";
  }
  // Runs the frames that cover the game time.
  void play(float seconds) { driver.wait(seconds); }

  // Outlives the engine, whose pages may still be connected to it.
  SilentWorld silentWorld;
  RefusingPort noGameServer;
  engine::ComponentRegistry registry;
  ScopedEngine game;
  engine::HeadlessDriver driver{*game, 1000};

 private:
  LogWatch logWatch_;
};
