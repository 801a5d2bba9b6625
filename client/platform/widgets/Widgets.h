#pragma once

namespace engine {

class ComponentRegistry;

// The engine's widgets as layouts name them.
class Widgets {
 public:
  // Registers every widget under its class name, with the operations "Text.setText" and
  // "Toggle.setIsOn" that layouts can bind to.
  static void registerAll(ComponentRegistry& registry);
};

}  // namespace engine
