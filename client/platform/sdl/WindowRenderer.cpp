/*
 * Paints a scene's draw items into a texture kept between frames, then scales that texture into
 * the window's letterbox area. Each frame's items are compared with the last painted ones to
 * choose between skipping, a partial update and a full draw. Screenshots bypass this path and come
 * from the offscreen renderer, which is handed each scene first.
 */
#include "platform/sdl/WindowRenderer.h"

#include <utility>

#include <SDL2/SDL.h>

#include "platform/Log.h"
#include "platform/sdl/EventRouter.h"
#include "platform/sdl/Letterbox.h"
#include "platform/widgets/InputField.h"

namespace engine {

WindowRenderer::WindowRenderer(SDL_Renderer* renderer, const EventRouter& router,
                               const std::string& fontFile,
                               const std::filesystem::path& spriteFolder, bool everyFrame)
    : renderer_(renderer),
      router_(router),
      offscreen_(fontFile, spriteFolder),
      drawer_(renderer, offscreen_.fonts(), offscreen_.sprites()),
      everyFrame_(everyFrame) {
  // SDL reads this hint when a texture is created, so it must be set before the screen texture is
  // made.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET,
                              Letterbox::kWidth, Letterbox::kHeight);
  if (screen_ == nullptr) {
    Log::error(std::string("window: cannot make the screen texture: ") + SDL_GetError());
  }
}

WindowRenderer::~WindowRenderer() {
  if (screen_ != nullptr) {
    SDL_DestroyTexture(screen_);
  }
}

void WindowRenderer::render(const Scene& scene) {
  // Runs before the early returns, so the offscreen renderer gets the scene even when the window
  // has no texture or nothing changed.
  offscreen_.render(scene);
  if (screen_ == nullptr) {
    return;
  }
  const InputField* field = router_.focusedField();
  SceneDrawer::list(scene, field != nullptr ? field->gameObject() : nullptr, next_,
                    router_.pressed());
  const unsigned long windowChanges = router_.windowChanges();
  if (drawn_ && !everyFrame_ && windowChanges == windowChanges_ && next_ == shown_) {
    return;
  }
  SDL_SetRenderTarget(renderer_, screen_);
  // What the window went through may have cost the screen texture its pixels.
  if (drawn_ && !everyFrame_ && windowChanges == windowChanges_) {
    drawer_.update(shown_, next_);
  } else {
    drawer_.draw(next_);
  }
  SDL_SetRenderTarget(renderer_, nullptr);
  drawn_ = true;
  windowChanges_ = windowChanges;
  // shown_ must describe what the texture now holds, since the next partial update starts from it.
  std::swap(shown_, next_);
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const Letterbox::Area area = Letterbox(width, height).area();
  const SDL_Rect to{area.x, area.y, area.w, area.h};
  // The whole window is cleared, as the copy covers only the letterbox area and SDL does not keep
  // the back buffer after a present.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, screen_, nullptr, &to);
  SDL_RenderPresent(renderer_);
}

bool WindowRenderer::screenshot(const std::string& file, std::string& error) {
  return offscreen_.screenshot(file, error);
}

}  // namespace engine
