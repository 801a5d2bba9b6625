#pragma once

struct itemData;
struct mapData;

// The item a victory drops, made from a template of the map's loot pool.
class lootRoll {
 public:
  // A deep copy of the template owned by the character and not equipped, with a new luck, a
  // name that starts with where it was found (floor 0 is the first) and, for equipment, the
  // slot's type and floor bonuses. Draws the luck, then the floor bonus m, then the slot's own
  // draws, in that order.
  static itemData roll(const itemData& pattern, int userId, const mapData& map, int floor);
};
