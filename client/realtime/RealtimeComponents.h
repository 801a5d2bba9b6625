#pragma once

namespace engine {
class ComponentRegistry;
}

// The realtime world's components (lobby presence, the spirit realm) as layouts name them.
class RealtimeComponents {
 public:
  // Registers the components with the operations layouts can bind to.
  static void registerAll(engine::ComponentRegistry& registry);
};
