#pragma once

#include <filesystem>
#include <string>

#include "platform/Renderer.h"
#include "platform/sdl/OffscreenRenderer.h"
#include "platform/sdl/SceneDrawer.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class EventRouter;

// Draws each frame at the reference size into a texture and shows it letterboxed in the
// window; screenshots are drawn offscreen, the same as without a window.
class WindowRenderer : public Renderer {
 public:
  // The renderer and the router must outlive this.
  WindowRenderer(SDL_Renderer* renderer, const EventRouter& router, const std::string& fontFile,
                 const std::filesystem::path& spriteFolder);
  WindowRenderer(const WindowRenderer&) = delete;
  WindowRenderer& operator=(const WindowRenderer&) = delete;
  ~WindowRenderer() override;

  void render(const Scene& scene) override;
  bool screenshot(const std::string& file, std::string& error) override;

 private:
  SDL_Renderer* renderer_;
  const EventRouter& router_;
  OffscreenRenderer offscreen_;
  SceneDrawer drawer_;
  SDL_Texture* screen_ = nullptr;
};

}  // namespace engine
