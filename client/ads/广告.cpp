#include "ads/广告.h"

#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/widgets/Text.h"

void 广告::configure(engine::LayoutFields& fields) {
  const auto text = [&fields](const char* key, engine::Ref<engine::Text>& member) {
    fields.object(key, [&member](engine::GameObject* found) {
      member = found->getComponentInChildren<engine::Text>();
    });
  };
  text("限制观看次数", 限制观看次数);
  text("万界本源", 万界本源);
}
