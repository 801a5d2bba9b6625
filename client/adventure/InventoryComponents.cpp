/*
 * Registers the inventory page's three classes under the exact strings layouts use, and binds the
 * equip and sale operations to inventroyControl's methods.
 */
#include "adventure/InventoryComponents.h"

#include "adventure/gridAutoSize.h"
#include "adventure/inventroyControl.h"
#include "adventure/itemUI.h"
#include "platform/ComponentRegistry.h"

void InventoryComponents::registerAll(engine::ComponentRegistry& registry) {
  registry.add<inventroyControl>("inventroyControl")
      .operation("equipButton", &inventroyControl::equipButton)
      .operation("saleButton", &inventroyControl::saleButton);
  registry.add<itemUI>("itemUI");
  registry.add<gridAutoSize>("gridAutoSize");
}
