#pragma once

#include <string>

#include "data/itemData.h"
#include "platform/Component.h"

namespace engine {
class GameObject;
}

// Sits on every inventory tile: the item the tile shows, and its icon.
class itemUI : public engine::Cloneable<itemUI> {
 public:
  // The child of a tile or slot that draws the icon of what it holds.
  static constexpr const char* iconChild = "icon";

  itemData Item;

  void SetItem(const itemData& item);

  // Shows the icon child of holder with the picture of that kind of item; a null type hides
  // it (a free slot).
  static void showIcon(engine::GameObject* holder, const std::string* type);
};
