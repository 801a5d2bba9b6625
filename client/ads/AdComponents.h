#pragma once

namespace engine {
class ComponentRegistry;
}

// The rewarded-video components and the operations that start or lead to an advertisement.
class AdComponents {
 public:
  // Registers 广告 with aa, LoadVideo, 播放广告 and refreshDay.
  static void registerAll(engine::ComponentRegistry& registry);
};
