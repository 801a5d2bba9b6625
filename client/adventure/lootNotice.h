#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

struct itemData;

// The notice beside the battle log that an item dropped: its icon and name, for a few seconds
// of game time, then it hides itself.
class lootNotice : public engine::Cloneable<lootNotice> {
 public:
  engine::Ref<engine::Image> icon;
  engine::Ref<engine::Text> label;
  // Game seconds the notice stays.
  float seconds = 4;

  // Shows the item, counting its time afresh when a notice is already up.
  void show(const itemData& item);

  void configure(engine::LayoutFields& fields) override;

 protected:
  void update() override;

 private:
  float shownFor_ = 0;
};
