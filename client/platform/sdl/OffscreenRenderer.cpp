/*
 * Paints a scene into a surface in memory and can save it as a PNG. The public draw() and
 * backdrop() list the scene's items and pass them to the private draw(), which makes a surface,
 * renderer and drawer for that one picture; fonts and sprites stay cached across pictures. The
 * noted scene is held by pointer, so it must still exist when screenshot() is called.
 */
#include "platform/sdl/OffscreenRenderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>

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
  std::vector<DrawItem> items;
  SceneDrawer::list(scene, nullptr, items);
  return draw(items, error);
}

OffscreenRenderer::Surface OffscreenRenderer::backdrop(const Scene& scene, std::string& error) {
  std::vector<DrawItem> items;
  SceneDrawer::list(scene, nullptr, items);
  // Only Text items go; a text input still draws its own content.
  std::erase_if(items, [](const DrawItem& item) { return item.kind == DrawItem::Kind::Text; });
  return draw(items, error);
}

Color OffscreenRenderer::pixel(const SDL_Surface& picture, int x, int y) {
  // The pitch counts bytes, so the row is found before the cast to 32-bit pixels. x and y must lie
  // inside the picture.
  const auto* row = static_cast<const Uint8*>(picture.pixels) + y * picture.pitch;
  Uint8 r = 0;
  Uint8 g = 0;
  Uint8 b = 0;
  Uint8 a = 0;
  SDL_GetRGBA(reinterpret_cast<const Uint32*>(row)[x], picture.format, &r, &g, &b, &a);
  return {r, g, b, a};
}

OffscreenRenderer::Surface OffscreenRenderer::draw(const std::vector<DrawItem>& items,
                                                   std::string& error) {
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
    // The inner scope destroys the drawer, and with it its textures, while the renderer they
    // belong to still exists.
    SceneDrawer drawer(renderer, fonts_, sprites_);
    drawer.draw(items);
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
  // Pictures the scene as it stands now, not as it was when noted.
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
