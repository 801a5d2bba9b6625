#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

// The floors of a battle map, counted from 0 for the first: a victory on auto goes one floor down
// until the last, mapID × 20. Map 1001 never goes down on its own; only the floor button's one step
// below the first floor is there.
inline constexpr int kFixedFloorMap = 1001;

inline int lastFloor(int mapID) {
  return mapID == kFixedFloorMap
             ? 1
             : static_cast<int>(std::clamp<std::int64_t>(std::int64_t{mapID} * 20, 0, INT_MAX));
}
