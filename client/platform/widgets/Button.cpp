/*
 * Runs click listeners for usable buttons, keeps one chosen tab among siblings, and loads button
 * settings and click bindings from layout fields.
 */
#include "platform/widgets/Button.h"

#include <string>
#include <utility>

#include "platform/GameObject.h"
#include "platform/LayoutFields.h"

namespace engine {

void Button::click() {
  if (interactable && isActiveAndEnabled()) {
    onClick.invoke();
  }
}

void Button::choose() {
  // Siblings that are not tabs are left alone; without a parent this button is simply marked
  // chosen.
  if (GameObject* parent = gameObject()->parent()) {
    for (std::size_t i = 0; i < parent->childCount(); ++i) {
      if (auto* sibling = parent->child(i)->getComponent<Button>(); sibling && sibling->isTab()) {
        sibling->chosen = false;
      }
    }
  }
  chosen = true;
}

void Button::configure(LayoutFields& fields) {
  interactable = fields.boolean("interactable", interactable);
  // Left unset when the field is absent, because a selectedColor holding any value makes isTab()
  // true.
  if (fields.has("selectedColor")) {
    selectedColor = fields.color("selectedColor");
  }
  selectedSprite = fields.text("selectedSprite", selectedSprite);
  for (auto& binding : fields.bindings("onClick")) {
    onClick.add([binding = std::move(binding)] { binding(""); });
  }
}

}  // namespace engine
