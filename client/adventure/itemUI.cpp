/*
 * Keeps a copy of the item on its tile and draws the matching icon; showIcon is static so that
 * slots can use it too.
 */
#include "adventure/itemUI.h"

#include "adventure/itemIcon.h"
#include "platform/GameObject.h"
#include "platform/widgets/Image.h"

void itemUI::SetItem(const itemData& item) {
  Item = item;
  showIcon(gameObject(), &Item.type);
}

void itemUI::showIcon(engine::GameObject* holder, const std::string* type) {
  engine::GameObject* icon = holder != nullptr ? holder->findChild(iconChild) : nullptr;
  if (icon == nullptr) {
    return;
  }
  if (type != nullptr) {
    if (auto* image = icon->getComponent<engine::Image>()) {
      image->sprite = itemIcon::spriteFor(*type);
    }
  }
  // Hiding leaves the old sprite in place.
  icon->setActive(type != nullptr);
}
