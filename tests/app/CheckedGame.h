#pragma once

#include <filesystem>
#include <string>

#include "LayoutCheck.h"
#include "platform/ComponentRegistry.h"
#include "platform/sdl/OffscreenRenderer.h"
#include "support/CannedHttp.h"
#include "support/ScopedEngine.h"
#include "support/SilentWorld.h"

// A started game over a layout, drawn offscreen; its lobby entry goes to a world server that
// never answers, its queries to a game server that answers only what a test gives it.
class CheckedGame {
 public:
  explicit CheckedGame(const std::filesystem::path& layout);
  ~CheckedGame();
  CheckedGame(const CheckedGame&) = delete;
  CheckedGame& operator=(const CheckedGame&) = delete;

  engine::Engine& engine() { return *game_; }
  CannedHttp& server() { return server_; }

  // Every page, dialog and template shown in turn — each hidden object with whatever hides it
  // above — and checked where it is drawn.
  LayoutCheck::Problems eachShown();
  // The screen as it stands, all of it.
  LayoutCheck::Problems asShown();

 private:
  std::string url_;
  SilentWorld silent_;
  CannedHttp server_;
  ScopedEngine game_;
  engine::ComponentRegistry registry_;
  engine::OffscreenRenderer renderer_;
};
