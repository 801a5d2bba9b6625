#pragma once

#include "platform/Component.h"

// The picture on a map entry: the entry is named after its map's mapID, and the map's picture
// is the sprite "map-" and that number.
class mapBadge : public engine::Cloneable<mapBadge> {
 protected:
  void start() override;
};
