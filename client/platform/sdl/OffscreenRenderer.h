#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Renderer.h"
#include "platform/sdl/DrawItem.h"
#include "platform/sdl/FontCache.h"
#include "platform/sdl/SpriteCache.h"

struct SDL_Surface;

namespace engine {

// Pictures without a display: each frame only notes the scene, and a screenshot draws it with
// SDL's software renderer at the reference size and writes a PNG.
class OffscreenRenderer : public Renderer {
 public:
  struct FreeSurface {
    void operator()(SDL_Surface* surface) const;
  };
  using Surface = std::unique_ptr<SDL_Surface, FreeSurface>;

  // scene, when given, is pictured until the first frame notes one, as it stands after loading.
  OffscreenRenderer(std::string fontFile, std::filesystem::path spriteFolder,
                    const Scene* scene = nullptr);

  void render(const Scene& scene) override { scene_ = &scene; }
  bool screenshot(const std::string& file, std::string& error) override;

  // The scene drawn on a new 720×1280 RGBA surface, or none with error saying why.
  Surface draw(const Scene& scene, std::string& error);
  // The scene drawn as draw() draws it but without its texts: what lies behind them.
  Surface backdrop(const Scene& scene, std::string& error);
  // The colour of the pixel at x, y of a picture drawn here.
  static Color pixel(const SDL_Surface& picture, int x, int y);
  FontCache& fonts() { return fonts_; }
  SpriteCache& sprites() { return sprites_; }

 private:
  Surface draw(const std::vector<DrawItem>& items, std::string& error);

  FontCache fonts_;
  SpriteCache sprites_;
  const Scene* scene_ = nullptr;
};

}  // namespace engine
