#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "Game.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/LayoutLoader.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/Text.h"
#include "realtime/NettyService.h"
#include "support/LogWatch.h"
#include "support/ServerEngine.h"
#include "support/SilentWorld.h"

// The shipped layout in an engine that talks to the real game server, started but before its
// first frame. beforeStart() lets a fixture add what the layout does not have yet. A test
// fails on an error line in the log unless it said it expects it (expectLogError).
class GameScene : public ::testing::Test, public ServerEngine {
 public:
  explicit GameScene(Clock clock = Clock::wall) : ServerEngine(clock) {}

  void SetUp() override {
    Game::registerComponents(registry);
    const auto loaded = engine::LayoutLoader(registry).load(
        std::filesystem::path(LINGQI_ASSETS_DIR) / "layout" / "main.json", engine().scene().root());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    // The main page enters the lobby; a world server that never answers takes it in.
    NettyService::Instance().port = silentWorld.port();
    beforeStart();
    Game::start(engine());
  }
  void TearDown() override { logWatch_.check(); }
  virtual void beforeStart() {}

  void expectLogError(const std::string& text) { logWatch_.expectError(text); }

  engine::GameObject& object(std::string_view path) {
    engine::GameObject* found = engine().scene().find(path);
    if (found == nullptr) {
      ADD_FAILURE() << "no object at " << path;
      return engine().scene().root();
    }
    return *found;
  }
  bool active(std::string_view path) { return object(path).activeInHierarchy(); }
  // The first text widget of the object.
  std::string text(std::string_view path) {
    const auto* widget = object(path).getComponentInChildren<engine::Text>();
    return widget != nullptr ? widget->text() : "(no text widget)";
  }
  engine::InputField* field(std::string_view path) {
    auto* input = object(path).getComponent<engine::InputField>();
    EXPECT_NE(input, nullptr) << "no input field at " << path;
    return input;
  }
  void tap(std::string_view path) {
    auto* button = object(path).getComponent<engine::Button>();
    ASSERT_NE(button, nullptr) << path;
    button->click();
  }

  engine::ComponentRegistry registry;
  SilentWorld silentWorld;

 private:
  LogWatch logWatch_;
};
