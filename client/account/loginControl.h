#pragma once

#include <string>

#include "api/ApiRequest.h"
#include "platform/Component.h"
#include "platform/Ref.h"

namespace engine {
class Button;
class GameObject;
class InputField;
class LayoutFields;
}  // namespace engine
struct InfoResult;
struct LoginResult;
struct PersonData;

// The login page "登入": registration, login, and the way on to the page the character needs.
// The panels and notices are set by the layout; the fields and buttons are found at start.
class loginControl : public engine::Cloneable<loginControl> {
 public:
  // Children 0 name field, 1 password field, 2 login button.
  engine::GameObject* loginPanel = nullptr;
  // Children 0 name field, 1 password field, 2 register button.
  engine::GameObject* regesterPanel = nullptr;
  engine::Ref<engine::InputField> registerName;
  engine::Ref<engine::InputField> registerpassword;
  engine::Ref<engine::Button> registerButton;
  engine::Ref<engine::InputField> loginName;
  engine::Ref<engine::InputField> loginPassword;
  engine::Ref<engine::Button> loginButton;
  ApiRequest currentRequest;
  engine::GameObject* loading = nullptr;
  // Its message is the text widget at child 0 of child 1.
  engine::GameObject* error = nullptr;
  // Its message is its first text widget.
  engine::GameObject* topdown = nullptr;

  static constexpr const char* usernameKey = "username";
  static constexpr const char* passwordKey = "password";

  void registerClick();
  // Opens the registration notice, which a watched advertisement closes.
  void registerForAd();
  void loginClick();
  // The "/getGameInfo" reply: the character becomes current and decides the next page.
  void gameInfoReply(const InfoResult& reply);

  void configure(engine::LayoutFields& fields) override;

 protected:
  void start() override;
  void onEnable() override;
  // What a login does with the player's character.
  virtual void enterGame(const PersonData& user);

  // Stores the user name as a preference and the password in the credential storage.
  static void remember(const std::string& name, const std::string& password);
  static std::string textOf(const engine::Ref<engine::InputField>& field);
  static void setText(const engine::Ref<engine::InputField>& field, const std::string& text);

 private:
  void registerReply(const LoginResult& reply);
  void loginReply(const LoginResult& reply);
  void showTopdown(const std::string& message);
  void showError(const std::string& message);
  void setLoading(bool shown);
  // Posts currentRequest; the reply and any failure come back to this page while it lives.
  void post(void (loginControl::*onReply)(const LoginResult&));
};
