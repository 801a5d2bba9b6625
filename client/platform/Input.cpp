#include "platform/Input.h"

#include "platform/GameObject.h"
#include "platform/widgets/Button.h"

namespace engine {

void Input::setSelected(GameObject* object) {
  selected_ = object;
  if (object == nullptr) {
    return;
  }
  if (auto* button = object->getComponent<Button>(); button != nullptr && button->isTab()) {
    button->choose();
  }
}

void Input::press(Vector2 position, GameObject* target) {
  pendingPress_ = true;
  // A release reported before this press is superseded by it.
  pendingRelease_ = false;
  pendingPosition_ = position;
  pendingTarget_ = target;
}

void Input::release() {
  pendingRelease_ = true;
}

void Input::moveTo(Vector2 position) {
  pendingPosition_ = position;
}

void Input::beginFrame() {
  position_ = pendingPosition_;
  down_ = pendingPress_;
  if (pendingPress_) {
    // A release that followed the press between the same frames waits for the next frame, so
    // a quick tap is still seen as pressed and held for one frame.
    held_ = true;
    pressTarget_ = pendingTarget_;
    pendingPress_ = false;
    pendingTarget_ = nullptr;
    return;
  }
  pressTarget_ = nullptr;
  if (pendingRelease_) {
    held_ = false;
    pendingRelease_ = false;
  }
}

void Input::forget(const GameObject* object) {
  if (selected_ == object) {
    selected_ = nullptr;
  }
  if (pressTarget_ == object) {
    pressTarget_ = nullptr;
  }
  if (pendingTarget_ == object) {
    pendingTarget_ = nullptr;
  }
}

}  // namespace engine
