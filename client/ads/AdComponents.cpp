/*
 * Registers 广告 by name with four operations, and a finder that hands out its shared instance
 * instead of creating another.
 */
#include "ads/AdComponents.h"

#include "ads/广告.h"
#include "platform/ComponentRegistry.h"

void AdComponents::registerAll(engine::ComponentRegistry& registry) {
  registry.add<广告>("广告")
      .operation("aa", &广告::aa)
      .operation("LoadVideo", &广告::LoadVideo)
      .operation("播放广告", &广告::播放广告)
      .operation("refreshDay", &广告::refreshDay);
  registry.setFinder("广告", [] { return &广告::Instance(); });
}
