#pragma once

#include "platform/Component.h"

namespace engine {
class GameObject;
}  // namespace engine

struct mapData;

// The map list panel: one entry per map of the game data; choosing one makes it current.
class mapControl : public engine::Cloneable<mapControl> {
 public:
  // One entry: texts at children 0, 1 and 2, a button on the entry or inside it.
  engine::GameObject* mapGameObjct = nullptr;
  // Where the entries go, in the data file's order.
  engine::GameObject* mapPanel = nullptr;

  // Builds the entries: numbered from 1, named after the mapID, with the required realm.
  void initialMap();
  void OnClick(const mapData& map);

  void configure(engine::LayoutFields& fields) override;

 protected:
  void start() override { initialMap(); }
};
