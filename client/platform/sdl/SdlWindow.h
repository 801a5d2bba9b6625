#pragma once

#include <filesystem>
#include <memory>
#include <string>

struct SDL_Renderer;
struct SDL_Window;

namespace engine {

class Engine;
class EventRouter;
class InputField;

// The game window: a resizable portrait window showing the reference screen, whose events go
// to the engine and which steps the engine about 60 times a second. Frames that look the same
// as the last are not drawn again (LINGQI_WINDOW_REDRAW=every-frame in the environment draws
// each one).
class SdlWindow {
 public:
  SdlWindow(Engine& engine, std::string fontFile, std::filesystem::path spriteFolder);
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  // Gives the engine back a renderer that draws nothing before the window goes.
  ~SdlWindow();

  // False when no window could be opened; error() says why.
  bool open() const { return window_ != nullptr; }
  const std::string& error() const { return error_; }
  // Frames until the game quits (closing the window quits it).
  void run();

 private:
  void followFocus();

  Engine& engine_;
  std::string error_;
  bool initialised_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<EventRouter> router_;
  const InputField* typingInto_ = nullptr;
};

}  // namespace engine
