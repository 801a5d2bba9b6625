#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <tuple>

struct SDL_Surface;

namespace engine {

// The pictures of the sprite folder as drawing needs them: NAME.svg rendered at the size it is
// drawn (kept within that size, its own proportions kept), else NAME.png as it is. Each picture is
// made once per size and kept, so drawing a scene again renders no vector art again.
class SpriteCache {
 public:
  explicit SpriteCache(std::filesystem::path folder);
  SpriteCache(const SpriteCache&) = delete;
  SpriteCache& operator=(const SpriteCache&) = delete;
  ~SpriteCache();

  // The sprite at w×h pixels, or at its own size when w or h is 0; none when the folder has no
  // such sprite or it does not load.
  SDL_Surface* surface(const std::string& name, int w, int h);

 private:
  std::filesystem::path folder_;
  std::map<std::tuple<std::string, int, int>, SDL_Surface*> surfaces_;
};

}  // namespace engine
