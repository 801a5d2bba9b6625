#pragma once

namespace engine {
class ComponentRegistry;
}

// The battle page's components (map list, battle) as layouts name them.
class BattleComponents {
 public:
  // Registers the components with the operations layouts can bind to.
  static void registerAll(engine::ComponentRegistry& registry);
};
