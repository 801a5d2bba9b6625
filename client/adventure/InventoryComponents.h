#pragma once

namespace engine {
class ComponentRegistry;
}

// The inventory page's components (inventory, item tiles, grid sizing) as layouts name them.
class InventoryComponents {
 public:
  // Registers the components with the operations layouts can bind to.
  static void registerAll(engine::ComponentRegistry& registry);
};
