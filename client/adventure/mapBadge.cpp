/*
 * Sets the sprite once at start from the parent's name: an entry named "3" gets "map-3".
 */
#include "adventure/mapBadge.h"

#include "platform/GameObject.h"
#include "platform/widgets/Image.h"

void mapBadge::start() {
  const engine::GameObject* entry = gameObject()->parent();
  if (auto* image = gameObject()->getComponent<engine::Image>(); image != nullptr && entry) {
    image->sprite = "map-" + entry->name();
  }
}
