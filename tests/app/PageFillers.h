#pragma once

#include <functional>
#include <string>
#include <vector>

class CannedHttp;
namespace engine {
class Engine;
}

// One screen to check: a page or a notice brought up by the game's own controllers with the
// longest values the game allows in each of its texts.
struct PageFiller {
  std::string name;
  // Runs on a started game whose world server never answers and whose game server answers
  // only what the filler gives it.
  std::function<void(engine::Engine&, CannedHttp&)> fill;
};

// The pages and notices, each at its longest: a 12-character nickname, the longest level, map,
// monster and item names of the data files, 2147483647 in every number field, 100 ranking rows
// and a full online list.
const std::vector<PageFiller>& pageFillers();
