/*
 * Copies fillAmount into the content image on update, writing only when the two differ.
 */
#include "ui/ProgressBar.h"

#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/widgets/Image.h"

void ProgressBar::configure(engine::LayoutFields& fields) {
  fields.object("content", [this](engine::GameObject* object) {
    content = object->getComponent<engine::Image>();
  });
}

void ProgressBar::remapReferences(const engine::ObjectMap& copies) {
  if (!content) {
    return;
  }
  // A copied bar must drive the image in its own copy; an image outside the copied objects stays
  // shared with the source.
  const auto copy = copies.find(content->gameObject());
  if (copy != copies.end()) {
    content = copy->second->getComponent<engine::Image>();
  }
}

void ProgressBar::update() {
  if (content && fillAmount != content->fillAmount) {
    content->fillAmount = fillAmount;
  }
}
