#include "adventure/BattleComponents.h"

#include "platform/ComponentRegistry.h"

void BattleComponents::registerAll(engine::ComponentRegistry&) {}
