#include <filesystem>
#include <string>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "Game.h"
#include "core/global.h"
#include "data/loadJson.h"
#include "platform/ComponentRegistry.h"
#include "platform/LayoutLoader.h"
#include "platform/sdl/EventRouter.h"
#include "platform/widgets/Text.h"
#include "realtime/NettyService.h"
#include "support/ScopedEngine.h"
#include "ui/uiControl.h"

namespace {

// The shipped layout on the main page of a character that absorbs 10 a tick, its window events
// going through the window's router. Nothing answers its uploads, so what it absorbs stays.
class WindowFocus : public ::testing::Test {
 protected:
  void SetUp() override {
    savedUrl_ = global::url;
    // The discard port: no server, no world.
    global::url = "http://127.0.0.1:9";
    Game::registerComponents(registry_);
    const auto loaded = engine::LayoutLoader(registry_).load(
        std::filesystem::path(LINGQI_ASSETS_DIR) / "layout" / "main.json", engine_->scene().root());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    NettyService::Instance().port = 9;
    Game::start(*engine_);
    engine_->step(0.02f);
    PersonData& character = loadJson::Instance().userData;
    character.nickName = "青玄";
    character.level = 1;
    character.absorbExp = 10;
    character.registerFinish = "1";
    uiControl::Instance().jumpPage("主页");
    engine_->step(0.02f);
  }
  void TearDown() override { global::url = savedUrl_; }

  void windowEvent(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    router_.handle(event);
  }
  void run(float seconds) {
    const float step = engine_->clock().fixedDeltaTime();
    for (float done = 0; done + step / 2 < seconds; done += step) {
      engine_->step(step);
    }
  }
  std::string shownExp() {
    const auto* text =
        engine_->scene().find("Canvas/主页/中/中上/hasExp")->getComponentInChildren<engine::Text>();
    return text != nullptr ? text->text() : "(no text)";
  }

  ScopedEngine engine_;
  engine::ComponentRegistry registry_;
  engine::EventRouter router_{*engine_, 720, 1280};
  std::string savedUrl_;
};

TEST_F(WindowFocus, AbsorbingGoesOnBehindOtherWindowsAndStopsWhileMinimised) {
  // A tick takes a step over five seconds: twelve of them in a minute and a second.
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  run(61);
  EXPECT_EQ(shownExp(), "拥有灵气: 120");

  windowEvent(SDL_WINDOWEVENT_MINIMIZED);
  run(60);
  EXPECT_EQ(shownExp(), "拥有灵气: 120");

  // Back within three minutes: absorbing starts again at once.
  windowEvent(SDL_WINDOWEVENT_RESTORED);
  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  run(10);
  EXPECT_EQ(shownExp(), "拥有灵气: 140");
}

}  // namespace
