#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "Game.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/LayoutLoader.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/widgets/Text.h"
#include "support/ScopedEngine.h"

// The shipped layout loaded into a real engine over a temporary data folder, before its first
// frame.
class ShellScene : public ::testing::Test {
 protected:
  void SetUp() override {
    Game::registerComponents(registry);
    const auto loaded = engine::LayoutLoader(registry).load(
        std::filesystem::path(LINGQI_ASSETS_DIR) / "layout" / "main.json", game->scene().root());
    ASSERT_TRUE(loaded.ok) << loaded.error;
  }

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

  engine::ComponentRegistry registry;
  ScopedEngine game;
  engine::HeadlessDriver driver{*game, 1000};
};
