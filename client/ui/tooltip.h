#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Singleton.h"
#include "platform/Ref.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

// The notices and dialogs that any page may raise. The members are set by the layout; an
// operation whose object is missing logs an error and does nothing.
class tooltip : public engine::Cloneable<tooltip, Singleton<tooltip>> {
 public:
  engine::GameObject* Loading = nullptr;
  // Its first text widget shows the message.
  engine::GameObject* topDownError = nullptr;
  // Its child 1 carries the image each call tints; its first text widget shows the message.
  engine::GameObject* topDownSuccess = nullptr;
  // The death dialog; its first text widget shows the death message.
  engine::GameObject* checkFrame = nullptr;
  engine::GameObject* 主页死亡 = nullptr;
  // Message on child 1; the button's label at child 0 of child 2.
  engine::GameObject* 通用提示框 = nullptr;
  engine::GameObject* 看广告 = nullptr;
  engine::GameObject* 加灵气广告 = nullptr;
  // Blocks the screen under the prompt and the advertisement dialog.
  engine::GameObject* 遮挡 = nullptr;
  // Label of the death dialog's revive button.
  engine::Ref<engine::Text> txt;
  engine::Ref<engine::Text> reward;
  // The help bubble; its text at child 0 of child 2.
  engine::GameObject* 问号 = nullptr;

  void openError(const std::string& info);
  void openSuccess(const std::string& info);
  // The tint of other players' departure notices.
  void openMyCorlor(const std::string& info);
  void loading(bool b);
  void openCheckFrame(const std::string& info);
  void closeCheckFrame();
  // Shows today's remaining revivals by advertisement on the revive button.
  void refrehAdTime();
  // The death dialog's way back to login: drops the login token.
  void jump();
  void 通用提示框全局(const std::string& text, const std::string& ButtonText);
  void 全局问号(const std::string& text);

  // Shows or hides one of the members, named by `member` in the error when it is missing.
  static void show(engine::GameObject* object, std::string_view member, bool active = true);

  void configure(engine::LayoutFields& fields) override;

 private:
  void openBanner(const std::string& info, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
};
