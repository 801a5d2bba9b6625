/*
 * Draws small scenes into an off-screen RGBA surface and checks the result by reading its pixels.
 * Each test builds game objects through the fixture, draws the scene, asserts that a surface came
 * back and then compares single pixels, whole bands, or the columns that hold anything but the
 * background. Objects in one test sit in separate bands of rows, so one picture can answer several
 * questions. The last test goes through the render and screenshot calls instead, where a frame has
 * to be rendered before it can be saved.
 */
#include "platform/sdl/OffscreenRenderer.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include "platform/sdl/TextLayout.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/ScrollRect.h"
#include "platform/widgets/Text.h"
#include "support/ScopedEngine.h"
#include "support/TempFolder.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::OffscreenRenderer;

// What the picture holds where nothing is drawn. The comparison includes alpha, and the ink search
// relies on it: with another clear colour every empty pixel would count as ink.
constexpr Color kBackground{20, 24, 28, 255};

// Steps down by the pitch, which is in bytes and may be larger than four times the width. There is
// no bounds check, so x and y must lie inside the surface.
Color pixel(SDL_Surface* surface, int x, int y) {
  const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
  const Uint8* p = row + x * 4;  // RGBA32: bytes in R, G, B, A order
  return {p[0], p[1], p[2], p[3]};
}

// The columns holding pixels that differ from the background, within a band of rows.
struct Ink {
  // -1 stands for no ink at all and gives width 0. Otherwise both ends are inclusive, so 100 to
  // 299 is 200 columns wide.
  int left = -1;
  int right = -1;
  int width() const { return left < 0 ? 0 : right - left + 1; }
};

// Scans rows from top up to but not including bottom, over the full width of the surface. The
// first hit sets left directly, because a minimum taken with -1 would stay at -1; right can start
// from -1 since it only grows.
Ink inkIn(SDL_Surface* surface, int top, int bottom) {
  Ink ink;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < surface->w; ++x) {
      if (pixel(surface, x, y) != kBackground) {
        ink.left = ink.left < 0 ? x : std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
      }
    }
  }
  return ink;
}

// Gives each test a new engine and renderer, so no object or frame carries over from one test to
// the next.
class Offscreen : public ::testing::Test {
 protected:
  // The assets macro has to expand to a string literal, as it is joined to the folder name by
  // literal concatenation.
  Offscreen() : renderer_(engine::FontCache::kDefaultFont, LINGQI_ASSETS_DIR "/sprites") {}

  // Creates the object under the given parent, or under the scene's root when there is none. The
  // position is relative to that parent, with y growing downwards.
  GameObject& object(const std::string& name, float x, float y, float w, float h,
                     GameObject* parent = nullptr) {
    GameObject& made = (parent != nullptr ? *parent : engine_->scene().root()).createChild(name);
    made.setLocalPosition({x, y, 0});
    made.setSize({w, h});
    return made;
  }
  // The label spans 720 columns and 60 rows from y, so labels placed 100 apart can be measured in
  // bands that do not touch.
  engine::Text& text(const std::string& markup, float y) {
    auto& label = object("label", 0, y, 720, 60).addComponent<engine::Text>();
    label.setText(markup);
    label.alignment = engine::Alignment::Left;
    return label;
  }
  // A failed drawing is reported here without ending the test, because a fatal assertion cannot be
  // used in a function that returns a value. Callers must therefore assert the surface themselves
  // before reading pixels.
  OffscreenRenderer::Surface draw() {
    std::string error;
    auto surface = renderer_.draw(engine_->scene(), error);
    EXPECT_TRUE(surface) << error;
    return surface;
  }

  ScopedEngine engine_;
  OffscreenRenderer renderer_;
};

TEST_F(Offscreen, RichTextIsDrawnStyledAndNeverAsItsTags) {
  const std::string line = "<color=green>你</color>击中<size=15>妖兽</size><b>暴击</b>";
  text(line, 0);
  text("<color=green>你</color>击中", 100);
  text("你击中", 200);
  const auto surface = draw();
  ASSERT_TRUE(surface);

  // Only the coloured character is green; the base colour is white.
  int green = 0;
  // White text fails the limit of 40 on red and blue, and the background's green of 24 fails the
  // lower limit of 100, so neither is counted.
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 720; ++x) {
      const Color c = pixel(surface.get(), x, y);
      green += c.g > 100 && c.r < 40 && c.b < 40 ? 1 : 0;
    }
  }
  EXPECT_GT(green, 20);

  // Colour changes no width; the whole line is as wide as its styled runs, which literal tags
  // would far exceed.
  EXPECT_EQ(inkIn(surface.get(), 100, 160).width(), inkIn(surface.get(), 200, 260).width());
  // Width 0 asks for a layout without wrapping. Measured text and visible ink can differ slightly
  // at the ends of a line, hence the tolerance of 6 pixels.
  const engine::TextLayout styled(renderer_.fonts(), engine::Text::runs(line, {}, 28), 28, 0);
  EXPECT_NEAR(inkIn(surface.get(), 0, 60).width(), styled.width(), 6);
  // One run that carries the markup as ordinary characters, giving the width the line would have
  // if its tags were drawn.
  const engine::TextLayout literal(renderer_.fonts(), {{line, {}, false, 28}}, 28, 0);
  EXPECT_LT(styled.width() * 2, literal.width());
}

TEST_F(Offscreen, TextWrapsInsideItsRectangle) {
  auto& label = object("label", 100, 100, 120, 400).addComponent<engine::Text>();
  label.setText("灵气充盈天地之间");
  const auto surface = draw();
  ASSERT_TRUE(surface);
  // All 1280 rows are scanned, so a line wrapped to any height is included. The check on the left
  // edge also rejects an empty picture, whose left is -1.
  const Ink ink = inkIn(surface.get(), 0, 1280);
  EXPECT_GE(ink.left, 100);
  EXPECT_LE(ink.right, 220);
}

TEST_F(Offscreen, ImagesAreTintedAndFilledFromTheLeft) {
  auto& image = object("bar", 0, 0, 200, 50).addComponent<engine::Image>();
  image.color = {200, 30, 30, 255};
  // Half of 200 pixels fills columns 0 to 99, so column 99 must be tinted and 101 must already be
  // background.
  image.fillAmount = 0.5f;
  auto& hidden = object("empty", 0, 100, 200, 50).addComponent<engine::Image>();
  hidden.fillAmount = 0;
  // Has a full-sized image but is inactive, so its band must stay background just like the one
  // with a fill of 0.
  object("off", 0, 200, 200, 50).addComponent<engine::Image>().gameObject()->setActive(false);
  const auto surface = draw();
  ASSERT_TRUE(surface);
  EXPECT_EQ(pixel(surface.get(), 10, 25), (Color{200, 30, 30, 255}));
  EXPECT_EQ(pixel(surface.get(), 99, 25), (Color{200, 30, 30, 255}));
  EXPECT_EQ(pixel(surface.get(), 101, 25), kBackground);
  EXPECT_EQ(pixel(surface.get(), 10, 125), kBackground);
  EXPECT_EQ(pixel(surface.get(), 10, 225), kBackground);
}

TEST_F(Offscreen, SpritesComeFromTheSpriteFolderTintedAndCroppedByTheFill) {
  const TempFolder folder("lingqi-sprites");
  // A two-pixel picture: red on the left, white on the right.
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(picture, nullptr);
  auto* bytes = static_cast<Uint8*>(picture->pixels);
  const Uint8 pixels[] = {255, 0, 0, 255, 255, 255, 255, 255};
  // The picture has a single row, so its eight bytes can be copied in one go without regard to the
  // pitch.
  std::copy(std::begin(pixels), std::end(pixels), bytes);
  ASSERT_EQ(IMG_SavePNG(picture, (folder / "旗.png").c_str()), 0) << IMG_GetError();
  SDL_FreeSurface(picture);

  // A renderer of its own is needed because the fixture's one reads sprites from the assets
  // folder.
  OffscreenRenderer renderer(engine::FontCache::kDefaultFont, folder);
  auto& flag = object("flag", 0, 0, 200, 100).addComponent<engine::Image>();
  flag.sprite = "旗";
  flag.color = {255, 255, 255, 255};
  auto& cropped = object("cropped", 0, 200, 200, 100).addComponent<engine::Image>();
  cropped.sprite = "旗";
  cropped.color = {0, 255, 0, 255};
  // Cropping keeps the left half of the picture, which is red. Multiplied by the green tint it
  // turns black, and the right half of the rectangle stays background.
  cropped.fillAmount = 0.5f;
  auto& missing = object("missing", 0, 400, 200, 100).addComponent<engine::Image>();
  // No such picture was written to the folder, so the image must fall back to a plain rectangle in
  // its own colour.
  missing.sprite = "无";
  missing.color = {0, 0, 200, 255};
  std::string error;
  const auto surface = renderer.draw(engine_->scene(), error);
  ASSERT_TRUE(surface) << error;

  // Each half of the picture is stretched to 100 columns, so x 50 and 150 sample the middle of a
  // half, well away from the seam at 100.
  struct Case {
    int x;
    int y;
    Color expected;
  };
  for (const Case& c : {Case{50, 50, {255, 0, 0, 255}}, Case{150, 50, {255, 255, 255, 255}},
                        Case{50, 250, {0, 0, 0, 255}}, Case{150, 250, kBackground},
                        Case{100, 450, {0, 0, 200, 255}}}) {
    EXPECT_EQ(pixel(surface.get(), c.x, c.y), c.expected) << c.x << "," << c.y;
  }
}

TEST_F(Offscreen, TextInputsShowTheMaskOrThePlaceholderNeverAPassword) {
  const auto field = [&](const std::string& name, float y) -> engine::InputField& {
    return object(name, 0, y, 400, 80).addComponent<engine::InputField>();
  };
  auto& secret = field("secret", 0);
  secret.password = true;
  secret.setText("道友");
  // Two typed stars are the reference for the mask: the two-character password must give exactly
  // the same pixels.
  field("stars", 100).setText("**");
  field("plain", 200).setText("道友");
  auto& empty = field("empty", 300);
  empty.placeholder = "请输入道号";
  // Real text with the same characters as the placeholder, so that a difference between the two
  // bands comes from how a placeholder is drawn and not from its wording.
  field("hint", 400).setText("请输入道号");
  std::string longName;
  for (int i = 0; i < 30; ++i) {
    longName += "灵";
  }
  auto& overlong = object("long", 100, 600, 200, 80).addComponent<engine::InputField>();
  overlong.setText(longName);
  const auto surface = draw();
  ASSERT_TRUE(surface);
  // Collects a band of 400 by 80 pixels, background included, in an order that does not depend on
  // where the band starts. Fields at different heights can thus be compared directly.
  const auto row = [&](int top) {
    std::vector<Color> colors;
    for (int y = top; y < top + 80; ++y) {
      for (int x = 0; x < 400; ++x) {
        colors.push_back(pixel(surface.get(), x, y));
      }
    }
    return colors;
  };
  EXPECT_EQ(row(0), row(100));
  EXPECT_NE(row(0), row(200));
  // The placeholder reads the same but in the hint colour.
  EXPECT_NE(row(300), row(400));
  EXPECT_GT(inkIn(surface.get(), 300, 380).width(), 0);
  // A text longer than its field stays inside it.
  const Ink longInk = inkIn(surface.get(), 600, 680);
  // The field covers columns 100 to 299. Ink beyond either edge would move one of these two
  // numbers.
  EXPECT_EQ(longInk.left, 100);
  EXPECT_EQ(longInk.right, 299);
}

TEST_F(Offscreen, ScrollViewsMoveAndClipTheirContent) {
  GameObject& view = object("view", 100, 100, 200, 200);
  auto& scroll = view.addComponent<engine::ScrollRect>();
  // The content is 600 high in a view of 200, which leaves 400 pixels to scroll. Position 1 shows
  // the top; position 0 moves the content up by 400, taking the row from 450 to 50 below the
  // view's top.
  GameObject& content = object("content", 0, 0, 200, 600, &view);
  object("row", 0, 450, 200, 100, &content).addComponent<engine::Image>().color = {0, 0, 200, 255};
  struct Case {
    float position;
    int y;
    bool blue;
  };
  // The row sits 450..550 below the view's top at the top position (clipped away, though
  // unclipped it would show at 550..650), and 50..150 below it at the bottom position.
  for (const Case& c : {Case{1, 200, false}, Case{1, 560, false}, Case{0, 160, true},
                        Case{0, 240, true}, Case{0, 260, false}}) {
    // The same scene is drawn again for each case; only the scroll position changes between
    // drawings.
    scroll.verticalNormalizedPosition = c.position;
    const auto surface = draw();
    ASSERT_TRUE(surface);
    EXPECT_EQ(pixel(surface.get(), 150, c.y) == (Color{0, 0, 200, 255}), c.blue)
        << "position " << c.position << ", y " << c.y;
  }
}

TEST_F(Offscreen, ScreenshotWritesAPngOfTheLastFrame) {
  const TempFolder folder("lingqi-shot");
  const std::filesystem::path file = folder / "shot.png";
  std::string error;
  // Nothing has been rendered yet, so there is no frame to save and the error must say so.
  EXPECT_FALSE(renderer_.screenshot(file.string(), error));
  EXPECT_NE(error.find("no frame"), std::string::npos) << error;

  object("bar", 0, 0, 720, 1280).addComponent<engine::Image>().color = {10, 200, 10, 255};
  // Renders without handing back a surface; the renderer keeps the frame, and the next call saves
  // it.
  renderer_.render(engine_->scene());
  ASSERT_TRUE(renderer_.screenshot(file.string(), error)) << error;
  SDL_Surface* read = IMG_Load(file.c_str());
  ASSERT_NE(read, nullptr) << IMG_GetError();
  EXPECT_EQ(read->w, 720);
  EXPECT_EQ(read->h, 1280);
  SDL_FreeSurface(read);

  // A frame exists by now, so this failure comes from the path, which the error has to name.
  EXPECT_FALSE(renderer_.screenshot("/nonexistent/folder/x.png", error));
  EXPECT_NE(error.find("/nonexistent/folder/x.png"), std::string::npos) << error;
}

}  // namespace
