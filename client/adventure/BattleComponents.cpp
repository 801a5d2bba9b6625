#include "adventure/BattleComponents.h"

#include <string>

#include "adventure/attackControl.h"
#include "adventure/mapControl.h"
#include "platform/ComponentRegistry.h"

namespace {

// An operation of the battle page taking nothing; a binding's argument is ignored.
engine::ComponentRegistry::Operation battle(void (attackControl::*operation)()) {
  return [operation](engine::Component& page, const std::string&) {
    (static_cast<attackControl&>(page).*operation)();
  };
}

}  // namespace

void BattleComponents::registerAll(engine::ComponentRegistry& registry) {
  registry.add<mapControl>("mapControl");
  registry.add<attackControl>("attackControl");
  registry.setFinder("attackControl", [] { return &attackControl::Instance(); });
  registry.addOperation("attackControl", "next", battle(&attackControl::next));
  registry.addOperation("attackControl", "prev", battle(&attackControl::prev));
  registry.addOperation("attackControl", "backMainControl",
                        battle(&attackControl::backMainControl));
  registry.addOperation("attackControl", "updateMap", battle(&attackControl::updateMap));
}
