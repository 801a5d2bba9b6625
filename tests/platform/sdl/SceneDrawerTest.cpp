#include "platform/sdl/SceneDrawer.h"

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/sdl/FontCache.h"
#include "platform/sdl/Letterbox.h"
#include "platform/sdl/SpriteCache.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Rigidbody2D.h"
#include "platform/widgets/ScrollRect.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Text.h"
#include "support/ScopedEngine.h"
#include "support/TempFolder.h"

namespace {

using engine::DrawItem;
using engine::GameObject;
using engine::SceneDrawer;

// A picture at the reference size with a drawer of its own.
struct Canvas {
  explicit Canvas(engine::FontCache& fonts, const std::filesystem::path& spriteFolder = "")
      : surface(SDL_CreateRGBSurfaceWithFormat(
            0, engine::Letterbox::kWidth, engine::Letterbox::kHeight, 32, SDL_PIXELFORMAT_RGBA32)),
        renderer(SDL_CreateSoftwareRenderer(surface)),
        sprites(spriteFolder),
        drawer(renderer, fonts, sprites) {}
  ~Canvas() {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // The colour drawn at (x, y).
  engine::Color at(int x, int y) const {
    const Uint32 pixel = static_cast<const Uint32*>(surface->pixels)[y * surface->pitch / 4 + x];
    engine::Color c;
    SDL_GetRGBA(pixel, surface->format, &c.r, &c.g, &c.b, &c.a);
    return c;
  }

  SDL_Surface* surface;
  SDL_Renderer* renderer;
  engine::SpriteCache sprites;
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

// Two sprites of our own: a white square with a 16-pixel black corner (where the nine-slice
// border lies) and a red middle, and an arrow pointing up, white on clear.
struct Sprites {
  Sprites() {
    std::ofstream(folder / "square.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)"
           R"(<rect x="0" y="0" width="64" height="64" fill="#ffffff"/>)"
           R"(<rect x="0" y="0" width="16" height="16" fill="#000000"/>)"
           R"(<rect x="24" y="24" width="16" height="16" fill="#ff0000"/></svg>)";
    std::ofstream(folder / "arrow.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40" viewBox="0 0 40 40">)"
           R"(<rect x="15" y="0" width="10" height="20" fill="#ffffff"/></svg>)";
  }
  TempFolder folder{"lingqi-sprites"};
};

engine::Image& placed(GameObject& root, const std::string& name, float x, float y, float w,
                      float h) {
  return Widgets::object(root, name, x, y, w, h).addComponent<engine::Image>();
}

// Vector sprites are drawn at the size they are drawn, tinted by multiplication; a nine-sliced
// one keeps its corners while its middle stretches; a body's rotation turns the image
// counter-clockwise about its centre, children unturned.
TEST(SceneDrawer, DrawsVectorSpritesTintedSlicedAndTurned) {
  Sprites sprites;
  engine::FontCache fonts;
  ScopedEngine engine;
  GameObject& root = engine->scene().root();
  engine::Image& big = placed(root, "big", 0, 0, 256, 256);
  big.sprite = "square";
  big.color = {255, 255, 128, 255};
  engine::Image& sliced = placed(root, "sliced", 300, 0, 400, 100);
  sliced.sprite = "square";
  sliced.slice = 16;
  engine::Image& arrow = placed(root, "arrow", 0, 400, 40, 40);
  arrow.sprite = "arrow";
  arrow.gameObject()->addComponent<engine::Rigidbody2D>().rotation = 90;
  engine::Image& bar = placed(*arrow.gameObject(), "bar", 100, 0, 40, 10);
  bar.color = {0, 0, 255, 255};
  placed(root, "plain", 200, 400, 40, 10)
      .gameObject()
      ->addComponent<engine::Rigidbody2D>()
      .rotation = -90;
  Canvas canvas(fonts, sprites.folder);
  canvas.drawer.draw(engine->scene());

  const struct {
    const char* where;
    int x;
    int y;
    engine::Color expected;
  } cases[] = {
      // Drawn at 256 pixels, the 16-unit corner covers 64 pixels, tinted yellowish.
      {"the scaled corner", 60, 60, {0, 0, 0, 255}},
      {"past the scaled corner", 70, 10, {255, 255, 128, 255}},
      {"the scaled middle", 128, 128, {255, 0, 0, 255}},
      // Sliced to 400×100: the corner stays 16 pixels where a plain stretch would make it 100
      // wide, and the middle stretches.
      {"the sliced corner", 314, 14, {0, 0, 0, 255}},
      {"past the sliced corner", 318, 14, {255, 255, 255, 255}},
      {"the stretched middle", 420, 50, {255, 0, 0, 255}},
      // The arrow turned a quarter counter-clockwise points left: its bar lies in the left half.
      {"the turned arrow's point", 5, 420, {255, 255, 255, 255}},
      {"where the arrow pointed", 20, 405, {20, 24, 28, 255}},
      {"the unturned child", 130, 405, {0, 0, 255, 255}},
      // A plain rectangle turned a quarter clockwise stands upright.
      {"the upright rectangle", 220, 386, {255, 255, 255, 255}},
      {"beside the upright rectangle", 240, 405, {20, 24, 28, 255}},
  };
  for (const auto& c : cases) {
    const engine::Color got = canvas.at(c.x, c.y);
    EXPECT_EQ(got, c.expected) << c.where << " at " << c.x << "," << c.y << ": " << int(got.r)
                               << "," << int(got.g) << "," << int(got.b) << "," << int(got.a);
  }
}

// What a control shows of its state: the held control's image darker, a tab chosen among its
// siblings in its selected colour and sprite — by a tap or by the game's selection — until
// another of its sibling tabs is chosen, a tap elsewhere keeping it.
TEST(SceneDrawer, ListsPressedControlsDarkerAndTheChosenTabSelected) {
  ScopedEngine engine;
  GameObject& root = engine->scene().root();
  GameObject& tabs = Widgets::object(root, "tabs", 0, 0, 720, 100);
  std::vector<GameObject*> tab;
  for (int i = 0; i < 3; ++i) {
    engine::Image& image =
        placed(tabs, "tab" + std::to_string(i), static_cast<float>(i) * 240, 0, 200, 88);
    image.color = {40, 120, 96, 255};
    auto& button = image.gameObject()->addComponent<engine::Button>();
    button.selectedColor = engine::Color{212, 175, 55, 255};
    button.selectedSprite = "tab-on";
    tab.push_back(image.gameObject());
  }
  engine::Image& other = placed(root, "other", 0, 400, 200, 88);
  other.color = {100, 200, 40, 255};
  other.gameObject()->addComponent<engine::Button>();

  const auto colours = [&](const GameObject* pressed) {
    std::vector<DrawItem> items;
    SceneDrawer::list(engine->scene(), nullptr, items, pressed);
    std::vector<std::string> shown;
    for (const DrawItem& item : items) {
      shown.push_back(std::to_string(item.color.r) + "," + std::to_string(item.color.g) + "," +
                      std::to_string(item.color.b) + (item.text.empty() ? "" : " " + item.text));
    }
    return shown;
  };
  using Shown = std::vector<std::string>;
  EXPECT_EQ(colours(nullptr), (Shown{"40,120,96", "40,120,96", "40,120,96", "100,200,40"}));
  EXPECT_EQ(colours(other.gameObject()),
            (Shown{"40,120,96", "40,120,96", "40,120,96", "70,140,28"}));

  engine->input().setSelected(tab[0]);
  EXPECT_EQ(colours(nullptr), (Shown{"212,175,55 tab-on", "40,120,96", "40,120,96", "100,200,40"}));
  engine->input().press({250, 40});
  engine->step(0.02f);
  EXPECT_EQ(colours(engine->input().pressed()),
            (Shown{"40,120,96", "148,123,39 tab-on", "40,120,96", "100,200,40"}));
  engine->input().release();
  engine->step(0.02f);
  engine->input().press({10, 420});
  engine->step(0.02f);
  engine->input().release();
  engine->step(0.02f);
  EXPECT_EQ(engine->input().pressed(), nullptr);
  EXPECT_EQ(colours(nullptr), (Shown{"40,120,96", "212,175,55 tab-on", "40,120,96", "100,200,40"}));
}

}  // namespace
