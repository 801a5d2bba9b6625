#include "platform/sdl/SceneDrawer.h"

#include <functional>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/sdl/FontCache.h"
#include "platform/sdl/Letterbox.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/ScrollRect.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Text.h"
#include "support/ScopedEngine.h"

namespace {

using engine::DrawItem;
using engine::GameObject;
using engine::SceneDrawer;

// A picture at the reference size with a drawer of its own.
struct Canvas {
  Canvas(engine::FontCache& fonts)
      : surface(SDL_CreateRGBSurfaceWithFormat(
            0, engine::Letterbox::kWidth, engine::Letterbox::kHeight, 32, SDL_PIXELFORMAT_RGBA32)),
        renderer(SDL_CreateSoftwareRenderer(surface)),
        drawer(renderer, fonts, "") {}
  ~Canvas() {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  SDL_Surface* surface;
  SDL_Renderer* renderer;
  SceneDrawer drawer;
};

// The pixels where two pictures differ.
int differing(const SDL_Surface* a, const SDL_Surface* b) {
  int count = 0;
  for (int y = 0; y < a->h; ++y) {
    const auto* rowA = static_cast<const Uint32*>(a->pixels) + y * a->pitch / 4;
    const auto* rowB = static_cast<const Uint32*>(b->pixels) + y * b->pitch / 4;
    for (int x = 0; x < a->w; ++x) {
      count += rowA[x] != rowB[x] ? 1 : 0;
    }
  }
  return count;
}

// Overlapping widgets: a panel, a bar and a label on it, a card over both, and a list in a
// scroll view.
struct Widgets {
  explicit Widgets(GameObject& root) {
    GameObject& panel = object(root, "panel", 40, 100, 640, 600);
    backdrop = &panel.addComponent<engine::Image>();
    backdrop->color = {50, 70, 60, 255};
    bar = &object(panel, "bar", 40, 40, 560, 40).addComponent<engine::Image>();
    bar->color = {220, 60, 40, 255};
    bar->fillAmount = 0.8f;
    slider = &object(panel, "slider", 40, 120, 560, 30).addComponent<engine::Slider>();
    slider->setValue(0.3f);
    label = &object(panel, "label", 200, 200, 160, 40).addComponent<engine::Text>();
    label->setText("灵气");
    card = &object(root, "card", 300, 250, 200, 200);
    card->addComponent<engine::Image>().color = {200, 200, 220, 180};
    object(*card, "title", 0, 0, 200, 60).addComponent<engine::Text>().setText("<b>卡</b>");
    GameObject& list = object(root, "list", 40, 800, 640, 200);
    scroll = &list.addComponent<engine::ScrollRect>();
    GameObject& content = object(list, "content", 0, 0, 640, 500);
    for (int row = 0; row < 5; ++row) {
      object(content, "row", 0, static_cast<float>(row) * 100, 640, 90)
          .addComponent<engine::Text>()
          .setText("第" + std::to_string(row) + "行");
    }
  }

  static GameObject& object(GameObject& parent, const std::string& name, float x, float y, float w,
                            float h) {
    GameObject& made = parent.createChild(name);
    made.setLocalPosition({x, y, 0});
    made.setSize({w, h});
    return made;
  }

  engine::Image* backdrop = nullptr;
  engine::Image* bar = nullptr;
  engine::Slider* slider = nullptr;
  engine::Text* label = nullptr;
  GameObject* card = nullptr;
  engine::ScrollRect* scroll = nullptr;
};

TEST(SceneDrawer, AnUpdateGivesThePixelsOfAWholeDrawing) {
  const struct {
    const char* change;
    std::function<void(Widgets&)> make;
  } cases[] = {
      {"a bar emptied", [](Widgets& w) { w.bar->fillAmount = 0.1f; }},
      {"a slider moved on", [](Widgets& w) { w.slider->setValue(0.9f); }},
      {"a text grown past its rectangle",
       [](Widgets& w) { w.label->setText("灵气充盈天地之间，万物生长，修士吐纳"); }},
      {"a text emptied", [](Widgets& w) { w.label->setText(""); }},
      {"a widget under another changed",
       [](Widgets& w) {
         w.backdrop->color = {90, 20, 20, 255};
       }},
      {"a widget over others moved",
       [](Widgets& w) {
         w.card->setLocalPosition({60, 500, 0});
       }},
      {"a widget over others hidden", [](Widgets& w) { w.card->setActive(false); }},
      {"a scroll view scrolled", [](Widgets& w) { w.scroll->verticalNormalizedPosition = 0.4f; }},
  };
  engine::FontCache fonts;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    ScopedEngine engine;
    Widgets widgets(engine->scene().root());
    Canvas updated(fonts);
    Canvas whole(fonts);
    std::vector<DrawItem> before;
    SceneDrawer::list(engine->scene(), nullptr, before);
    updated.drawer.draw(before);
    c.make(widgets);
    std::vector<DrawItem> after;
    SceneDrawer::list(engine->scene(), nullptr, after);
    ASSERT_NE(before, after);
    updated.drawer.update(before, after);
    whole.drawer.draw(after);
    EXPECT_EQ(differing(updated.surface, whole.surface), 0);
  }
}

}  // namespace
