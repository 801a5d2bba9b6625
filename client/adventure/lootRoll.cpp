#include "adventure/lootRoll.h"

#include <string>

#include "adventure/battleDraw.h"
#include "core/globalFunc.h"
#include "data/itemData.h"
#include "data/mapData.h"
#include "rules/EquipmentSlot.h"

namespace {

// Weapons and shoes: o on the upper attack bound, up to half the rest on the lower one.
void attackBonus(itemData& item, int m) {
  const int o = battleDraw::below(m);
  item.dc2 += o;
  const int k = (m - o) / 2;
  item.dc1 += static_cast<int>(battleDraw::real(0.0f, static_cast<float>(k)));
}

// Bracelets and rings: the magic range.
void magicBonus(itemData& item, int m) {
  const int o = battleDraw::below(m);
  item.mc1 += o;
  item.mc2 += battleDraw::below(m - o);
}

void beltBonus(itemData& item, int m) {
  const int o = battleDraw::below(m);
  const int a = battleDraw::below(m - o);
  const int b = battleDraw::below(m - o - a);
  const int t = battleDraw::below(m - o - a - b);
  item.ac += o;
  item.mac += a;
  item.dc1 += b;
  item.dc2 += t;
}

// The slot's type, and its floor bonus m over its stats: every spread sums to at most m − 1.
void applySlot(itemData& item, int m) {
  const EquipmentSlot* slot = equipmentSlot(item.itemId);
  if (slot == nullptr) {
    return;
  }
  item.type = std::string(slot->type);
  switch (slot->spread) {
    case EquipmentSlot::Spread::attack:
      attackBonus(item, m);
      break;
    case EquipmentSlot::Spread::hp:
      item.hp += battleDraw::below(m);
      break;
    case EquipmentSlot::Spread::defence:
      item.ac += battleDraw::below(m);
      break;
    case EquipmentSlot::Spread::magicDefence:
      item.mac += battleDraw::below(m);
      break;
    case EquipmentSlot::Spread::magic:
      magicBonus(item, m);
      break;
    case EquipmentSlot::Spread::belt:
      beltBonus(item, m);
      break;
  }
}

}  // namespace

itemData lootRoll::roll(const itemData& pattern, int userId, const mapData& map, int floor) {
  itemData item = globalFunc::DeepCopyByReflection(pattern);
  item.userId = userId;
  // Moved in: assigning the literal draws a false -Wrestrict from g++ 12 at -O3.
  item.equip = std::string("0");
  item.lucky = battleDraw::between(-100, 100);
  item.name = map.name + "第" + std::to_string(floor + 1) + "层\n" + pattern.name;
  const int m = battleDraw::between(0, floor);
  applySlot(item, m);
  return item;
}
