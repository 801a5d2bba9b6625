#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/widgets/Button.h"
#include "platform/widgets/InputField.h"
#include "support/GameScene.h"

// The shipped layout over the real game server, with the login page's own steps.
class LoginPage : public GameScene {
 protected:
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
};
