#include "adventure/lootRoll.h"

#include <string>

#include "adventure/battleDraw.h"
#include "core/globalFunc.h"
#include "data/itemData.h"
#include "data/mapData.h"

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

// Equipment's itemId is "3" and a two-character slot code; every row sums to at most m − 1.
void applySlot(itemData& item, int m) {
  if (item.itemId.size() < 3 || item.itemId[0] != '3') {
    return;
  }
  const std::string slot = item.itemId.substr(1, 2);
  if (slot == "01" || slot == "10") {
    item.type = slot == "01" ? "武器" : "鞋子";
    attackBonus(item, m);
  } else if (slot == "02" || slot == "03" || slot == "12") {
    item.type = "道服";
    item.hp += battleDraw::below(m);
  } else if (slot == "04") {
    item.type = "头盔";
    item.ac += battleDraw::below(m);
  } else if (slot == "05") {
    item.type = "项链";
    item.mac += battleDraw::below(m);
  } else if (slot == "06" || slot == "07") {
    item.type = slot == "06" ? "手镯" : "戒指";
    magicBonus(item, m);
  } else if (slot == "09") {
    item.type = "腰带";
    beltBonus(item, m);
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
