#include "adventure/InventoryComponents.h"

#include <string>

#include "adventure/gridAutoSize.h"
#include "adventure/inventroyControl.h"
#include "adventure/itemUI.h"
#include "platform/ComponentRegistry.h"

void InventoryComponents::registerAll(engine::ComponentRegistry& registry) {
  registry.add<inventroyControl>("inventroyControl");
  registry.addOperation("inventroyControl", "equipButton",
                        [](engine::Component& page, const std::string&) {
                          static_cast<inventroyControl&>(page).equipButton();
                        });
  registry.addOperation("inventroyControl", "saleButton",
                        [](engine::Component& page, const std::string&) {
                          static_cast<inventroyControl&>(page).saleButton();
                        });
  registry.add<itemUI>("itemUI");
  registry.add<gridAutoSize>("gridAutoSize");
}
