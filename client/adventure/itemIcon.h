#pragma once

#include <string>

// The picture each kind of item is drawn with: the bag's tiles and slots and the battle page's
// loot notice show the same one.
class itemIcon {
 public:
  // The sprite for an item's `type` (武器, 道服, 丹药…); a kind without its own picture gets
  // the material's.
  static const std::string& spriteFor(const std::string& type);
};
