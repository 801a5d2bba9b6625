#include "adventure/BattleComponents.h"

#include "adventure/attackControl.h"
#include "adventure/mapControl.h"
#include "platform/ComponentRegistry.h"

void BattleComponents::registerAll(engine::ComponentRegistry& registry) {
  registry.add<mapControl>("mapControl");
  registry.add<attackControl>("attackControl")
      .operation("next", &attackControl::next)
      .operation("prev", &attackControl::prev)
      .operation("backMainControl", &attackControl::backMainControl)
      .operation("updateMap", &attackControl::updateMap);
  registry.setFinder("attackControl", [] { return &attackControl::Instance(); });
}
