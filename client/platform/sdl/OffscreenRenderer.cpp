#include "platform/sdl/OffscreenRenderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "platform/sdl/Letterbox.h"
#include "platform/sdl/SceneDrawer.h"

namespace engine {

void OffscreenRenderer::FreeSurface::operator()(SDL_Surface* surface) const {
  SDL_FreeSurface(surface);
}

OffscreenRenderer::OffscreenRenderer(std::string fontFile, std::filesystem::path spriteFolder,
                                     const Scene* scene)
    : fonts_(std::move(fontFile)), sprites_(std::move(spriteFolder)), scene_(scene) {}

OffscreenRenderer::Surface OffscreenRenderer::draw(const Scene& scene, std::string& error) {
  Surface surface(SDL_CreateRGBSurfaceWithFormat(0, Letterbox::kWidth, Letterbox::kHeight, 32,
                                                 SDL_PIXELFORMAT_RGBA32));
  if (!surface) {
    error = std::string("cannot make a picture: ") + SDL_GetError();
    return nullptr;
  }
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface.get());
  if (renderer == nullptr) {
    error = std::string("cannot draw offscreen: ") + SDL_GetError();
    return nullptr;
  }
  {
    SceneDrawer drawer(renderer, fonts_, sprites_);
    drawer.draw(scene);
    SDL_RenderPresent(renderer);
  }
  SDL_DestroyRenderer(renderer);
  return surface;
}

bool OffscreenRenderer::screenshot(const std::string& file, std::string& error) {
  if (scene_ == nullptr) {
    error = "no frame has been drawn yet: cannot write " + file;
    return false;
  }
  const Surface picture = draw(*scene_, error);
  if (!picture) {
    return false;
  }
  if (IMG_SavePNG(picture.get(), file.c_str()) != 0) {
    error = "cannot write " + file + ": " + IMG_GetError();
    return false;
  }
  return true;
}

}  // namespace engine
