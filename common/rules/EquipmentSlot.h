#pragma once

#include <array>
#include <string_view>

// Worn things: a template whose itemId begins with 3 is equipment, and the next two characters
// name its slot. The slot gives the item its type and the stats that its loot roll may raise;
// the client rolls loot by this table and the game server refuses loot that raises anything else.
struct EquipmentSlot {
  // How the floor bonus is spread over the stats, each in its own order of draws.
  enum class Spread { attack, hp, defence, magicDefence, magic, belt };

  std::string_view code;
  std::string_view type;
  Spread spread;
  std::array<std::string_view, 4> stats;  // empty names after the last
};

inline constexpr std::array kEquipmentSlots = {
    EquipmentSlot{"01", "武器", EquipmentSlot::Spread::attack, {"dc1", "dc2"}},
    EquipmentSlot{"10", "鞋子", EquipmentSlot::Spread::attack, {"dc1", "dc2"}},
    EquipmentSlot{"02", "道服", EquipmentSlot::Spread::hp, {"hp"}},
    EquipmentSlot{"03", "道服", EquipmentSlot::Spread::hp, {"hp"}},
    EquipmentSlot{"12", "道服", EquipmentSlot::Spread::hp, {"hp"}},
    EquipmentSlot{"04", "头盔", EquipmentSlot::Spread::defence, {"ac"}},
    EquipmentSlot{"05", "项链", EquipmentSlot::Spread::magicDefence, {"mac"}},
    EquipmentSlot{"06", "手镯", EquipmentSlot::Spread::magic, {"mc1", "mc2"}},
    EquipmentSlot{"07", "戒指", EquipmentSlot::Spread::magic, {"mc1", "mc2"}},
    EquipmentSlot{"09", "腰带", EquipmentSlot::Spread::belt, {"ac", "mac", "dc1", "dc2"}},
};

// The stats an item carries, which a loot roll may raise above its template's.
inline constexpr std::array<std::string_view, 7> kItemStats = {"hp",  "ac",  "mac", "dc1",
                                                               "dc2", "mc1", "mc2"};

inline bool isEquipment(std::string_view itemId) {
  return !itemId.empty() && itemId.front() == '3';
}

// The slot of an equipment template; nothing for pills, materials and unknown codes.
inline const EquipmentSlot* equipmentSlot(std::string_view itemId) {
  if (!isEquipment(itemId) || itemId.size() < 3) {
    return nullptr;
  }
  for (const EquipmentSlot& slot : kEquipmentSlots) {
    if (slot.code == itemId.substr(1, 2)) {
      return &slot;
    }
  }
  return nullptr;
}

// Whether the slot's loot roll may raise the stat.
inline bool raises(const EquipmentSlot& slot, std::string_view stat) {
  for (std::string_view own : slot.stats) {
    if (!own.empty() && own == stat) {
      return true;
    }
  }
  return false;
}
