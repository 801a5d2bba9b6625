#include "adventure/InventoryComponents.h"

#include "platform/ComponentRegistry.h"

void InventoryComponents::registerAll(engine::ComponentRegistry&) {}
