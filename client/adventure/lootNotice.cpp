/*
 * Shows a dropped item's picture and name, then counts game time in update until the notice
 * deactivates its own object. show can be called again at any point and restarts the count.
 */
#include "adventure/lootNotice.h"

#include "adventure/itemIcon.h"
#include "data/itemData.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Text.h"

void lootNotice::configure(engine::LayoutFields& fields) {
  fields.object("icon",
                [this](engine::GameObject* found) { icon = found->getComponent<engine::Image>(); });
  fields.object("label",
                [this](engine::GameObject* found) { label = found->getComponent<engine::Text>(); });
  seconds = fields.number("seconds", seconds);
}

void lootNotice::show(const itemData& item) {
  if (engine::Image* picture = icon.get()) {
    picture->sprite = itemIcon::spriteFor(item.type);
  }
  if (engine::Text* name = label.get()) {
    name->setText(item.name);
  }
  // Without this reset, a notice shown again after expiring would start with its time already used
  // up and hide at the next update.
  shownFor_ = 0;
  gameObject()->setActive(true);
}

void lootNotice::update() {
  shownFor_ += engine::Engine::current().clock().deltaTime();
  if (shownFor_ >= seconds) {
    gameObject()->setActive(false);
  }
}
