/*
 * Raises the shared notices and dialogs: an operation activates an object that the layout
 * assigned, then writes its message into a text widget found beneath it. show and childOf log what
 * is missing and setFirstText accepts their null silently, so the operations chain these helpers
 * without checks of their own. openSuccess and openMyCorlor share one banner and differ in tint,
 * while openError has a banner to itself. configure has to fill the members first; until then they
 * are null and show only logs.
 */
#include "ui/tooltip.h"

#include <cstdint>
#include <string_view>

#include "adventure/attackControl.h"
#include "core/globalFunc.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/Log.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Text.h"
#include "ui/BannerAnimation.h"
#include "ui/uiControl.h"

namespace {

// The object, or nothing after an error naming what is missing.
engine::GameObject* present(engine::GameObject* object, std::string_view member) {
  if (object == nullptr) {
    engine::Log::error("tooltip: " + std::string(member) + " is not set");
  }
  return object;
}

// The child at index, or nothing after an error naming the member and the index.
engine::GameObject* childOf(engine::GameObject* object, std::size_t index,
                            std::string_view member) {
  if (present(object, member) == nullptr) {
    return nullptr;
  }
  // Child 1 needs a childCount of at least 2; with a single child, index 1 is logged and gives
  // null.
  if (index >= object->childCount()) {
    engine::Log::error("tooltip: " + std::string(member) + " has no child " +
                       std::to_string(index));
    return nullptr;
  }
  return object->child(index);
}

// Writes the first text widget of the object: its own, else its children's depth-first.
void setFirstText(engine::GameObject* object, std::string_view member, const std::string& text) {
  // No message here: the caller's show or childOf has already logged the missing object.
  if (object == nullptr) {
    return;
  }
  if (auto* widget = object->getComponentInChildren<engine::Text>()) {
    widget->setText(text);
  } else {
    engine::Log::error("tooltip: " + std::string(member) + " has no text widget");
  }
}

// Shows a banner for its whole time from now, also when it still shows an earlier message.
void showBanner(engine::GameObject* banner, std::string_view member) {
  tooltip::show(banner, member);
  if (banner == nullptr) {
    return;
  }
  // Activating a banner that is already active changes nothing, so its time has to be restarted
  // explicitly.
  if (auto* animation = banner->getComponent<BannerAnimation>()) {
    animation->restart();
  }
}

}  // namespace

void tooltip::show(engine::GameObject* object, std::string_view member, bool active) {
  if (present(object, member) != nullptr) {
    object->setActive(active);
  }
}

void tooltip::configure(engine::LayoutFields& fields) {
  const auto object = [&fields](const char* key, engine::GameObject*& member) {
    // The callback refers to the tooltip's own field, not to a local, so it stays valid after this
    // helper returns.
    fields.object(key, [&member](engine::GameObject* found) { member = found; });
  };
  const auto text = [&fields](const char* key, engine::Ref<engine::Text>& member) {
    fields.object(key, [&member](engine::GameObject* found) {
      // The layout names an object but the field holds a text widget, searched for on the object
      // and below it.
      member = found->getComponentInChildren<engine::Text>();
    });
  };
  object("Loading", Loading);
  object("topDownError", topDownError);
  object("topDownSuccess", topDownSuccess);
  object("checkFrame", checkFrame);
  object("主页死亡", 主页死亡);
  object("通用提示框", 通用提示框);
  object("看广告", 看广告);
  object("加灵气广告", 加灵气广告);
  object("遮挡", 遮挡);
  text("txt", txt);
  text("reward", reward);
  object("问号", 问号);
}

void tooltip::openError(const std::string& info) {
  showBanner(topDownError, "topDownError");
  setFirstText(topDownError, "topDownError", info);
}

void tooltip::openSuccess(const std::string& info) {
  openBanner(info, 47, 106, 0);
}

void tooltip::openMyCorlor(const std::string& info) {
  openBanner(info, 106, 50, 0);
}

void tooltip::openBanner(const std::string& info, std::uint8_t red, std::uint8_t green,
                         std::uint8_t blue) {
  showBanner(topDownSuccess, "topDownSuccess");
  // Both kinds of notice reuse this banner, so the tint is written on each call; otherwise the
  // previous notice's colour would remain.
  if (engine::GameObject* background = childOf(topDownSuccess, 1, "topDownSuccess")) {
    if (auto* image = background->getComponent<engine::Image>()) {
      image->color = {red, green, blue, 255};
    } else {
      engine::Log::error("tooltip: topDownSuccess has no image on child 1");
    }
  }
  setFirstText(topDownSuccess, "topDownSuccess", info);
}

void tooltip::loading(bool b) {
  show(Loading, "Loading", b);
}

void tooltip::refrehAdTime() {
  if (!txt) {
    engine::Log::error("tooltip: txt is not set");
    return;
  }
  // With an adTime of 3 the label reads "3次感悟天道（复活）".
  txt->setText(std::to_string(globalFunc::adTime()) + "次感悟天道（复活）");
}

void tooltip::openCheckFrame(const std::string& info) {
  // The revive label is refreshed before the dialog appears, so it never opens with an old count.
  // A missing txt is logged and the dialog still opens.
  refrehAdTime();
  show(checkFrame, "checkFrame");
  setFirstText(checkFrame, "checkFrame", info);
}

void tooltip::closeCheckFrame() {
  show(checkFrame, "checkFrame", false);
}

void tooltip::jump() {
  attackControl::Instance().dieCheck = false;
  engine::Engine::current().http().clearDefaultHeaders();
  // Closed explicitly, since jumpPage switches only the pages that uiControl collected, and the
  // notice layer is not one of them.
  closeCheckFrame();
  uiControl::Instance().jumpPage("登入");
}

void tooltip::通用提示框全局(const std::string& text, const std::string& ButtonText) {
  // Each step checks its own object, so a missing overlay is logged and the prompt is still shown
  // and filled.
  show(遮挡, "遮挡");
  show(通用提示框, "通用提示框");
  setFirstText(childOf(通用提示框, 1, "通用提示框"), "通用提示框", text);
  // The search starts at the button's label rather than at the prompt, where depth-first order
  // could find the message's widget on child 1 first.
  setFirstText(childOf(childOf(通用提示框, 2, "通用提示框"), 0, "通用提示框"), "通用提示框",
               ButtonText);
}

// Unlike the prompt, the bubble leaves the blocking overlay as it is.
void tooltip::全局问号(const std::string& text) {
  show(问号, "问号");
  setFirstText(childOf(childOf(问号, 2, "问号"), 0, "问号"), "问号", text);
}
