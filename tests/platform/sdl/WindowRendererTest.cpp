/*
 * Checks that the window renderer draws a frame only when something visible changed or the window
 * needs its picture again. A helper keeps a scene with many kinds of widget in a half-size window
 * that is really a memory surface. Before each frame it paints the surface in a marker colour, so
 * a frame that was skipped leaves the marker in place. One test changes the scene between frames,
 * the other sends SDL events through the router; both then expect the renderer to settle after a
 * single drawing.
 */
#include "platform/sdl/WindowRenderer.h"

#include <functional>
#include <string>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include "platform/sdl/EventRouter.h"
#include "platform/sdl/FontCache.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/ScrollRect.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Text.h"
#include "platform/widgets/Toggle.h"
#include "support/ScopedEngine.h"
#include "support/TempFolder.h"

namespace {

using engine::Color;
using engine::GameObject;

// Half the reference size: the letterboxed screen covers the whole of it.
constexpr int kWidth = 360;
constexpr int kHeight = 640;
// Painted over the window before a frame: still there afterwards, the frame drew nothing.
constexpr Uint32 kUntouched = 0xff00ffff;

// A small scene of every kind of widget in a window that is an RGBA surface, so each frame's
// pixels can be looked at.
class WindowFrames {
 public:
  // The renderer draws straight into the surface, and the window renderer gets the router that is
  // given the events, so both paths under test lead to the same object.
  WindowFrames()
      : surface_(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32)),
        renderer_(SDL_CreateSoftwareRenderer(surface_)),
        router_(*engine_, kWidth, kHeight),
        window_(renderer_, router_, engine::FontCache::kDefaultFont, sprites_.path()) {
    // The sprite files are written after the window renderer has been given the folder but before
    // the first frame is drawn. Their fills differ, so changing from one sprite to the other
    // changes the pixels.
    for (const char* name : {"jade", "ember"}) {
      SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
      SDL_FillRect(picture, nullptr, name[0] == 'j' ? 0xff40c060 : 0xff2040e0);
      IMG_SavePNG(picture, (sprites_ / (std::string(name) + ".png")).c_str());
      SDL_FreeSurface(picture);
    }
    // The panel covers the whole reference area of 720 by 1280, so a frame that is drawn paints
    // every part of the window, including the pixel that is probed.
    panel = &object("panel", 0, 0, 720, 1280, engine_->scene().root());
    backdrop = &panel->addComponent<engine::Image>();
    backdrop->color = {60, 60, 60, 255};
    GameObject& list = object("list", 0, 600, 720, 200, *panel);
    scroll = &list.addComponent<engine::ScrollRect>();
    // The content is 600 high in a view of 200, which leaves room for the scrolling case to move
    // it.
    object("content", 0, 0, 720, 600, list).addComponent<engine::Image>().color = {90, 0, 0, 255};
    bar = &object("bar", 40, 40, 400, 40, *panel).addComponent<engine::Image>();
    bar->color = {200, 40, 40, 255};
    // Starts half full, so that the case which sets 0.6 is a real change.
    bar->fillAmount = 0.5f;
    picture = &object("picture", 500, 40, 100, 100, *panel).addComponent<engine::Image>();
    picture->sprite = "jade";
    label = &object("label", 40, 200, 640, 60, *panel).addComponent<engine::Text>();
    label->setText("灵气 12/100");
    slider = &object("slider", 40, 300, 400, 30, *panel).addComponent<engine::Slider>();
    slider->setValue(0.25f);
    toggle = &object("toggle", 40, 360, 40, 40, *panel).addComponent<engine::Toggle>();
    field = &object("field", 40, 440, 400, 60, *panel).addComponent<engine::InputField>();
    field->placeholder = "道号";
  }
  ~WindowFrames() {
    // The renderer goes before the surface, because the surface is what it draws into.
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }
  // A copy would destroy the same renderer and surface a second time.
  WindowFrames(const WindowFrames&) = delete;
  WindowFrames& operator=(const WindowFrames&) = delete;

  // One frame of the engine; true when it put pixels in the window.
  bool drew() {
    // The marker has to be repainted before each frame, otherwise the pixels of an earlier drawing
    // would look like a new one.
    SDL_FillRect(surface_, nullptr, kUntouched);
    // The engine advances even when the scene stays the same, so the passing of a step alone must
    // not count as a change.
    engine_->step(0.02f);
    window_.render(engine_->scene());
    const auto* pixels = static_cast<const Uint32*>(surface_->pixels);
    // The pitch is in bytes and the pixels are four bytes each, hence the division. With a pitch
    // of 1440 the centre is index 320 * 1440 / 4 + 180 = 115380. That point is 360, 640 in
    // reference units, inside the scroll view.
    return pixels[(kHeight / 2) * surface_->pitch / 4 + kWidth / 2] != kUntouched;
  }
  // Events go to the router alone; the window renderer can learn of them only through it.
  void route(const SDL_Event& event) { router_.handle(event); }

  GameObject* panel = nullptr;
  engine::Image* backdrop = nullptr;
  engine::ScrollRect* scroll = nullptr;
  engine::Image* bar = nullptr;
  engine::Image* picture = nullptr;
  engine::Text* label = nullptr;
  engine::Slider* slider = nullptr;
  engine::Toggle* toggle = nullptr;
  engine::InputField* field = nullptr;

 private:
  static GameObject& object(const std::string& name, float x, float y, float w, float h,
                            GameObject& parent) {
    GameObject& made = parent.createChild(name);
    made.setLocalPosition({x, y, 0});
    made.setSize({w, h});
    return made;
  }

  // Members are initialised in this order, whatever the initialiser list says. The engine must
  // precede the router, the surface its renderer, and the sprite folder, renderer and router the
  // window renderer that takes all three.
  ScopedEngine engine_;
  TempFolder sprites_{"lingqi-sprites"};
  SDL_Surface* surface_;
  SDL_Renderer* renderer_;
  engine::EventRouter router_;
  engine::WindowRenderer window_;
};

TEST(WindowRenderer, AnUnchangedSceneIsDrawnOnceAndEachChangeExactlyOnce) {
  // Each entry makes one change to a scene that has already been drawn, such as the slider going
  // from 0.25 to 0.5.
  const struct {
    const char* change;
    std::function<void(WindowFrames&)> make;
  } cases[] = {
      {"a text", [](WindowFrames& w) { w.label->setText("灵气 13/100"); }},
      {"a text's colour",
       [](WindowFrames& w) {
         w.label->color = {255, 0, 0, 255};
       }},
      {"a text's size", [](WindowFrames& w) { w.label->fontSize = 20; }},
      {"a text's alignment", [](WindowFrames& w) { w.label->alignment = engine::Alignment::Left; }},
      {"an object hidden", [](WindowFrames& w) { w.label->gameObject()->setActive(false); }},
      {"an object moved",
       [](WindowFrames& w) {
         w.picture->gameObject()->setLocalPosition({520, 40, 0});
       }},
      {"an object resized",
       [](WindowFrames& w) {
         w.bar->gameObject()->setSize({300, 40});
       }},
      {"a bar's fill", [](WindowFrames& w) { w.bar->fillAmount = 0.6f; }},
      {"a tint's alpha", [](WindowFrames& w) { w.backdrop->color.a = 200; }},
      {"a sprite", [](WindowFrames& w) { w.picture->sprite = "ember"; }},
      {"a slider's value", [](WindowFrames& w) { w.slider->setValue(0.5f); }},
      {"a toggle", [](WindowFrames& w) { w.toggle->setIsOn(true); }},
      {"a text input's text", [](WindowFrames& w) { w.field->setText("青锋"); }},
      {"a scroll view scrolled", [](WindowFrames& w) { w.scroll->verticalNormalizedPosition = 0; }},
  };
  // A new window for each case keeps one change from hiding or causing the redraw of another.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    WindowFrames window;
    // The first frame must always draw, as nothing has been shown yet.
    EXPECT_TRUE(window.drew());
    EXPECT_FALSE(window.drew());
    // Skipped twice in a row, so that skipping a frame does not itself bring on a drawing.
    EXPECT_FALSE(window.drew());
    c.make(window);
    EXPECT_TRUE(window.drew());
    // The change has been shown by now and must not be drawn a second time.
    EXPECT_FALSE(window.drew());
  }
}

TEST(WindowRenderer, WhatTheWindowGoesThroughDrawsTheNextFrameAgain) {
  // The window event code is 0 for events of other types, where it is not used. The last two
  // entries are the contrast: a pointer that enters or moves leaves the picture as it is.
  const struct {
    const char* event;
    Uint32 type;
    Uint8 windowEvent;
    bool redraws;
  } cases[] = {
      {"uncovered", SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED, true},
      {"shown", SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN, true},
      {"resized", SDL_WINDOWEVENT, SDL_WINDOWEVENT_SIZE_CHANGED, true},
      {"restored", SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED, true},
      {"maximised", SDL_WINDOWEVENT, SDL_WINDOWEVENT_MAXIMIZED, true},
      {"focused", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED, true},
      {"left", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST, true},
      {"its textures lost", SDL_RENDER_TARGETS_RESET, 0, true},
      {"the pointer crossed", SDL_WINDOWEVENT, SDL_WINDOWEVENT_ENTER, false},
      {"the pointer moved", SDL_MOUSEMOTION, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    WindowFrames window;
    EXPECT_TRUE(window.drew());
    // The scene must have settled before the event is sent, so that a later drawing can only come
    // from the event.
    EXPECT_FALSE(window.drew());
    SDL_Event event{};
    event.type = c.type;
    // The window fields share a union with those of the other event types, so they are filled in
    // for window events alone.
    if (c.type == SDL_WINDOWEVENT) {
      event.window.event = c.windowEvent;
      // The size is the one the window already has. A redraw after the resize event is therefore
      // owed to the event itself and not to new dimensions.
      event.window.data1 = kWidth;
      event.window.data2 = kHeight;
    }
    window.route(event);
    EXPECT_EQ(window.drew(), c.redraws);
    // An event asks for one drawing at most: the frame after it is skipped whether or not the
    // event led to a redraw.
    EXPECT_FALSE(window.drew());
  }
}

}  // namespace
