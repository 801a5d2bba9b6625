#pragma once

#include "data/itemData.h"
#include "platform/Component.h"

// Sits on every inventory tile: the item the tile shows.
class itemUI : public engine::Cloneable<itemUI> {
 public:
  itemData Item;

  void SetItem(const itemData& item);
};
