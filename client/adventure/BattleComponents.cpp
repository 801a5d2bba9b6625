/*
 * Ties the battle page's C++ classes to the names under which layouts create them, and gives
 * attackControl four operations that layouts can call. The strings are the contract, so renaming a
 * class must leave them as they are.
 */
#include "adventure/BattleComponents.h"

#include "adventure/attackControl.h"
#include "adventure/battleColumn.h"
#include "adventure/cardPortrait.h"
#include "adventure/floorCaption.h"
#include "adventure/lootNotice.h"
#include "adventure/mapBadge.h"
#include "adventure/mapControl.h"
#include "platform/ComponentRegistry.h"

void BattleComponents::registerAll(engine::ComponentRegistry& registry) {
  registry.add<mapControl>("mapControl");
  registry.add<battleColumn>("battleColumn");
  registry.add<cardPortrait>("cardPortrait");
  registry.add<floorCaption>("floorCaption");
  registry.add<lootNotice>("lootNotice");
  registry.add<mapBadge>("mapBadge");
  registry.add<attackControl>("attackControl")
      .operation("next", &attackControl::next)
      .operation("prev", &attackControl::prev)
      .operation("backMainControl", &attackControl::backMainControl)
      .operation("updateMap", &attackControl::updateMap);
  // A lookup by name goes through Instance, which may make a controller before the page has
  // opened.
  registry.setFinder("attackControl", [] { return &attackControl::Instance(); });
}
