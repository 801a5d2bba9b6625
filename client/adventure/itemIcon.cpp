/*
 * Looks an item type up in a fixed table of sprite names.
 */
#include "adventure/itemIcon.h"

#include <map>

const std::string& itemIcon::spriteFor(const std::string& type) {
  // Built on the first call and kept, so the returned references stay valid. The 材料 row must
  // remain, since at() throws without it.
  static const std::map<std::string, std::string> kSprites{
      {"武器", "item-weapon"},   {"道服", "item-robe"},     {"头盔", "item-helmet"},
      {"项链", "item-necklace"}, {"手镯", "item-bracelet"}, {"戒指", "item-ring"},
      {"玉佩", "item-pendant"},  {"腰带", "item-belt"},     {"鞋子", "item-shoes"},
      {"护符", "item-amulet"},   {"丹药", "item-pill"},     {"材料", "item-material"}};
  const auto found = kSprites.find(type);
  return found != kSprites.end() ? found->second : kSprites.at("材料");
}
