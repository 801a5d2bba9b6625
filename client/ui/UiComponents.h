#pragma once

namespace engine {
class ComponentRegistry;
}

// The user-interface shell's components as layouts name them.
class UiComponents {
 public:
  // Registers uiControl, tooltip, triggerRed, ProgressBar, animatorEvent and BannerAnimation,
  // with the operations layouts can bind to.
  static void registerAll(engine::ComponentRegistry& registry);
};
