#include "platform/sdl/SdlWindow.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include <SDL2/SDL.h>

#include "platform/Engine.h"
#include "platform/headless/NullRenderer.h"
#include "platform/sdl/EventRouter.h"
#include "platform/sdl/Letterbox.h"
#include "platform/sdl/WindowRenderer.h"
#include "platform/widgets/InputField.h"

namespace engine {

namespace {

constexpr Uint64 kFramesPerSecond = 60;

// Without a GPU device, OpenGL is a software rasterizer (Mesa's llvmpipe): four times the
// memory of SDL's own software renderer and twice its work per frame. SDL_RENDER_DRIVER and
// SDL_FRAMEBUFFER_ACCELERATION in the environment still choose.
void preferSoftwareWithoutGpu() {
  std::error_code ec;
  bool gpu = std::filesystem::exists("/dev/nvidiactl", ec);
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    gpu = gpu || entry.path().filename().string().starts_with("renderD");
  }
  if (!gpu) {
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    // Otherwise SDL loads OpenGL to decide how to show a software window.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  }
}

}  // namespace

SdlWindow::SdlWindow(Engine& engine, std::string fontFile, std::filesystem::path spriteFolder)
    : engine_(engine) {
  preferSoftwareWithoutGpu();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error_ = std::string("cannot start the video system: ") + SDL_GetError();
    return;
  }
  initialised_ = true;
  // Without a display SDL falls back to drivers that show nothing; a window there is only
  // wanted when asked for by name.
  const std::string driver = SDL_GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
    error_ = "no display to open the window on";
    return;
  }
  // The window starts at most nine tenths of the display's height, keeping the screen's shape.
  int height = Letterbox::kHeight / 2;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    height = std::min(Letterbox::kHeight, usable.h * 9 / 10);
  }
  const int width = height * Letterbox::kWidth / Letterbox::kHeight;
  window_ = SDL_CreateWindow("灵气", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    error_ = std::string("cannot open the window: ") + SDL_GetError();
    return;
  }
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ == nullptr) {
    error_ = std::string("cannot draw in the window: ") + SDL_GetError();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    return;
  }
  SDL_StopTextInput();
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  router_ = std::make_unique<EventRouter>(engine_, w, h);
  // The window draws only frames that changed; the benchmark sets this to compare with drawing
  // every one.
  const char* redraw = SDL_getenv("LINGQI_WINDOW_REDRAW");
  const bool everyFrame = redraw != nullptr && std::string_view(redraw) == "every-frame";
  engine_.setRenderer(std::make_unique<WindowRenderer>(renderer_, *router_, std::move(fontFile),
                                                       spriteFolder, everyFrame));
}

SdlWindow::~SdlWindow() {
  if (renderer_ != nullptr) {
    engine_.setRenderer(std::make_unique<NullRenderer>());
    SDL_DestroyRenderer(renderer_);
  }
  if (window_ != nullptr) {
    SDL_DestroyWindow(window_);
  }
  if (initialised_) {
    SDL_Quit();
  }
}

void SdlWindow::run() {
  const Uint64 frequency = SDL_GetPerformanceFrequency();
  const Uint64 frameTicks = frequency / kFramesPerSecond;
  Uint64 last = SDL_GetPerformanceCounter();
  while (!engine_.quitting()) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      router_->handle(event);
    }
    if (engine_.quitting()) {
      break;
    }
    const Uint64 now = SDL_GetPerformanceCounter();
    engine_.step(static_cast<float>(now - last) / static_cast<float>(frequency));
    last = now;
    followFocus();
    const Uint64 spent = SDL_GetPerformanceCounter() - now;
    if (spent < frameTicks) {
      SDL_Delay(static_cast<Uint32>((frameTicks - spent) * 1000 / frequency));
    }
  }
}

void SdlWindow::followFocus() {
  // Text input is on only while a text input is selected, so keys are not eaten elsewhere and
  // the input method's window appears beside the field.
  const InputField* field = router_->focusedField();
  if (field == typingInto_) {
    return;
  }
  typingInto_ = field;
  if (field == nullptr) {
    SDL_StopTextInput();
    return;
  }
  const Letterbox& box = router_->letterbox();
  const Vector3 p = field->gameObject()->position();
  const Vector2 s = field->gameObject()->size();
  SDL_Rect at{box.area().x + static_cast<int>(p.x * box.scale()),
              box.area().y + static_cast<int>(p.y * box.scale()),
              static_cast<int>(s.x * box.scale()), static_cast<int>(s.y * box.scale())};
  SDL_SetTextInputRect(&at);
  SDL_StartTextInput();
}

}  // namespace engine
