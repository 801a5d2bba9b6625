#include "ads/AdComponents.h"

#include <string>

#include "ads/广告.h"
#include "platform/ComponentRegistry.h"

void AdComponents::registerAll(engine::ComponentRegistry& registry) {
  registry.add<广告>("广告");
  registry.setFinder("广告", [] { return &广告::Instance(); });
  registry.addOperation(
      "广告", "aa", [](engine::Component& ad, const std::string&) { static_cast<广告&>(ad).aa(); });
  registry.addOperation("广告", "LoadVideo", [](engine::Component& ad, const std::string& id) {
    static_cast<广告&>(ad).LoadVideo(id);
  });
  registry.addOperation("广告", "播放广告", [](engine::Component& ad, const std::string& type) {
    static_cast<广告&>(ad).播放广告(type);
  });
  registry.addOperation("广告", "refreshDay", [](engine::Component& ad, const std::string&) {
    static_cast<广告&>(ad).refreshDay();
  });
}
