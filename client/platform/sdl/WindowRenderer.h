#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Renderer.h"
#include "platform/sdl/OffscreenRenderer.h"
#include "platform/sdl/SceneDrawer.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class EventRouter;

// Draws a frame at the reference size into a texture and shows it letterboxed in the window,
// but only when it would look different from the last one shown: when its draw items differ,
// or the window asked to be drawn again (shown, resized, uncovered). An unchanged screen costs
// the items and their comparison, not a repaint; a changed one is drawn again only where it
// changed. Screenshots are drawn offscreen, the same as without a window.
class WindowRenderer : public Renderer {
 public:
  // The renderer and the router must outlive this. everyFrame draws each frame whether it
  // changed or not, for measuring what skipping saves.
  WindowRenderer(SDL_Renderer* renderer, const EventRouter& router, const std::string& fontFile,
                 const std::filesystem::path& spriteFolder, bool everyFrame = false);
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
  bool everyFrame_;
  // What the window shows, and this frame's items, kept to reuse their storage.
  std::vector<DrawItem> shown_;
  std::vector<DrawItem> next_;
  bool drawn_ = false;
  unsigned long windowChanges_ = 0;
};

}  // namespace engine
