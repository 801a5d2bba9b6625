#pragma once

namespace engine {
class ComponentRegistry;
class Engine;
}  // namespace engine

// The game's entry points for the programs: what the layouts may name, and start-up.
class Game {
 public:
  // Registers every game component and its bindable operations.
  static void registerComponents(engine::ComponentRegistry& registry);
  // Runs after the scene is loaded: creates the services the game needs from the first frame.
  static void start(engine::Engine& engine);
};
