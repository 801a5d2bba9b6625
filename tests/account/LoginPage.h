#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "Game.h"
#include "api/ApiServerTest.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/LayoutLoader.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/Text.h"

// The shipped layout in an engine that talks to the real game server, before its first frame.
class LoginPage : public ApiServerTest {
 protected:
  void SetUp() override {
    ApiServerTest::SetUp();
    Game::registerComponents(registry);
    const auto loaded = engine::LayoutLoader(registry).load(
        std::filesystem::path(LINGQI_ASSETS_DIR) / "layout" / "main.json", engine().scene().root());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    Game::start(engine());
  }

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
  std::string fieldText(std::string_view path) {
    const auto* input = field(path);
    return input != nullptr ? input->text() : "(no input field)";
  }

  // Types into the panel's fields, taps its button and waits for every call it leads to.
  void submit(std::string_view panel, const std::string& name, const std::string& password) {
    const std::string base = "Canvas/登入/" + std::string(panel);
    engine::InputField* nameField = field(base + "/name");
    engine::InputField* passwordField = field(base + "/password");
    ASSERT_TRUE(nameField != nullptr && passwordField != nullptr);
    nameField->setText(name);
    passwordField->setText(password);
    auto* button = object(base).child(2)->getComponent<engine::Button>();
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_TRUE(settleAll());
  }
  void registerAccount(const std::string& name, const std::string& password) {
    submit("register", name, password);
  }
  void logIn(const std::string& name, const std::string& password) {
    submit("login", name, password);
  }
  // The first frame: the page starts.
  void firstFrame() { engine().step(0.02f); }

  bool hasToken() { return http().defaultHeaders().count("Authorization") > 0; }

  engine::ComponentRegistry registry;
};
