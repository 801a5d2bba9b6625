#include "platform/sdl/SpriteCache.h"

#include <system_error>
#include <utility>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

namespace engine {

namespace {

// Sizes kept before the cache starts over: a page's art is a few dozen pictures, so only a
// scene whose pictures keep changing size gets there.
constexpr std::size_t kMostKept = 512;

bool isFile(const std::filesystem::path& file) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(file, ignored);
}

}  // namespace

SpriteCache::SpriteCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

SpriteCache::~SpriteCache() {
  for (auto& [key, surface] : surfaces_) {
    SDL_FreeSurface(surface);
  }
}

SDL_Surface* SpriteCache::surface(const std::string& name, int w, int h) {
  // Looked up by the size asked for, so a picture drawn again costs no look at the folder.
  const auto key = std::make_tuple(name, w, h);
  if (const auto found = surfaces_.find(key); found != surfaces_.end()) {
    return found->second;
  }
  if (surfaces_.size() >= kMostKept) {
    for (auto& [kept, surface] : surfaces_) {
      SDL_FreeSurface(surface);
    }
    surfaces_.clear();
  }
  SDL_Surface* made = nullptr;
  if (const auto vector = folder_ / (name + ".svg"); isFile(vector)) {
    if (SDL_RWops* file = SDL_RWFromFile(vector.c_str(), "rb")) {
      made = w > 0 && h > 0 ? IMG_LoadSizedSVG_RW(file, w, h) : IMG_Load_RW(file, 0);
      SDL_RWclose(file);
    }
  } else if (const auto raster = folder_ / (name + ".png"); isFile(raster)) {
    made = IMG_Load(raster.c_str());
  }
  surfaces_.emplace(key, made);
  return made;
}

}  // namespace engine
