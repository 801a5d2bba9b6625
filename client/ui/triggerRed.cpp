#include "ui/triggerRed.h"

#include "data/loadJson.h"
#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/widgets/Animator.h"

void triggerRed::configure(engine::LayoutFields& fields) {
  // "type" names the component in a layout, so the sender comes under its own key.
  type = fields.text("sender", type);
}

void triggerRed::awake() {
  loadJson::OnOpenRed.subscribe({this, &triggerRed::updateRed});
}

void triggerRed::onDestroy() {
  loadJson::OnOpenRed.unsubscribe({this, &triggerRed::updateRed});
}

void triggerRed::updateRed(const std::string& sender, bool open) {
  if (sender != type) {
    return;
  }
  if (auto* animation = gameObject()->getComponent<engine::Animator>()) {
    animation->enabled = open;
  }
  gameObject()->setActive(open);
}
