/*
 * Finds a level's row by linear search; the first match wins.
 */
#include "data/levelRow.h"

#include <algorithm>

const PersonData* levelRow(const std::vector<PersonData>& table, int level) {
  const auto row = std::find_if(table.begin(), table.end(),
                                [level](const PersonData& entry) { return entry.level == level; });
  // Points into the caller's table, so reallocating that vector invalidates it.
  return row != table.end() ? &*row : nullptr;
}
