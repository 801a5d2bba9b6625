/*
 * Tests how objects under a WorldView are turned from world units into reference pixels on a
 * 720×1280 screen. The camera's position lands on the screen centre (360, 640), world y points up
 * while screen y points down, and the orthographic size is half the visible height, so a unit
 * spans 640 / size pixels. The same placement is checked through the rectangles of the walk,
 * through tap lookup, through clipping by a scroll view and through pixels of an offscreen
 * picture.
 */
#include "platform/ScreenPlacement.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/sdl/OffscreenRenderer.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/ScrollRect.h"
#include "platform/widgets/WorldView.h"
#include "support/ScopedEngine.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::ScreenPlacement;
using engine::Vector2;
using engine::Vector3;

// A field in world units under a camera at orthographic size 8, with one 48×48 figure carrying a
// label 40 pixels up and left of its corner, as the spirit realm's figures do.
class WorldPlacement : public ::testing::Test {
 protected:
  // The initializers build on one another: the scene must exist before its objects, and the field
  // before the figure and the figure before the label. They run in the order the members are
  // declared, so that order has to be kept.
  WorldPlacement()
      : cameraObject_(engine_->scene().root().createChild("camera")),
        camera_(cameraObject_.addComponent<engine::Camera>()),
        field_(engine_->scene().root().createChild("场")),
        view_(field_.addComponent<engine::WorldView>()),
        figure_(field_.createChild("figure")),
        label_(figure_.createChild("label")) {
    camera_.orthographicSize = 8;  // a world unit is 80 pixels
    view_.camera = &camera_;
    figure_.setSize({48, 48});
    // Without a control on it the figure would be placed but never returned by a tap lookup.
    figure_.addComponent<engine::Button>();
    label_.setLocalPosition({-40, -40, 0});
    label_.setSize({128, 32});
  }

  // Collects the rectangle of each object the walk visits. An object that is skipped has no entry,
  // which is how the tests tell "not placed" from "placed off the screen".
  std::map<const GameObject*, ScreenPlacement::Rect> placed() {
    std::map<const GameObject*, ScreenPlacement::Rect> rects;
    ScreenPlacement::walk(engine_->scene(), [&](GameObject& object, const auto& rect, const auto&) {
      rects[&object] = rect;
    });
    return rects;
  }

  // Declared first because the references below point into its scene.
  ScopedEngine engine_;
  GameObject& cameraObject_;
  engine::Camera& camera_;
  GameObject& field_;
  engine::WorldView& view_;
  GameObject& figure_;
  GameObject& label_;
};

TEST_F(WorldPlacement, ChildrenAreCentredOnTheCamerasProjectionWithTheirLabelsKept) {
  struct Case {
    Vector3 camera;
    float orthographicSize;
    Vector3 figure;
    Vector2 centre;  // where the figure's middle lands, in reference pixels
  };
  // At orthographic size 8 a world unit is 80 pixels; at 4, 160; at 16, 40.
  const Case cases[] = {
      {{0, 0, -10}, 8, {0, 0, 0}, {360, 640}},   {{0, 0, -10}, 8, {2, 3, 0}, {520, 400}},
      {{2, 3, -10}, 8, {2, 3, 0}, {360, 640}},   {{1, -1, -10}, 4, {-1, 1, 0}, {40, 320}},
      {{0, 0, -10}, 16, {-7, 12, 0}, {80, 160}}, {{0.5f, 0, -10}, 8, {-7, -7, 0}, {-240, 1200}},
  };
  // Fourth case: at size 4 a unit is 640 / 4 = 160 pixels, and the figure is 2 units left of the
  // camera and 2 above it, so x = 360 - 2 × 160 = 40 and y = 640 - 2 × 160 = 320. The last case
  // falls off the left edge at x = 360 - 7.5 × 80 = -240 and must still be placed.
  for (const Case& c : cases) {
    cameraObject_.setPosition(c.camera);
    camera_.orthographicSize = c.orthographicSize;
    figure_.setPosition(c.figure);
    const auto rects = placed();
    const auto& body = rects.at(&figure_);
    const auto& name = rects.at(&label_);
    const std::string where = "camera (" + std::to_string(c.camera.x) + ", " +
                              std::to_string(c.camera.y) + ") size " +
                              std::to_string(c.orthographicSize);
    // 24 is half of the figure's 48 pixels. The camera moves the centre but does not scale the
    // size, which stays 48×48 at each zoom.
    EXPECT_FLOAT_EQ(body.x, c.centre.x - 24) << where;
    EXPECT_FLOAT_EQ(body.y, c.centre.y - 24) << where;
    EXPECT_FLOAT_EQ(body.w, 48) << where;
    EXPECT_FLOAT_EQ(body.h, 48) << where;
    // The label keeps its offset in pixels from the figure's corner; it is not projected a second
    // time.
    EXPECT_FLOAT_EQ(name.x, body.x - 40) << where;
    EXPECT_FLOAT_EQ(name.y, body.y - 40) << where;
    EXPECT_FLOAT_EQ(name.w, 128) << where;
    EXPECT_FLOAT_EQ(name.h, 32) << where;
    // A tap where the figure is drawn finds it, and the camera reads that tap as its world point.
    const Vector2 tap{c.centre.x + 10, c.centre.y - 10};
    // Leaves out points off the screen, such as the last case with x = -230.
    if (tap.x >= 0 && tap.x < 720 && tap.y >= 0 && tap.y < 1280) {
      EXPECT_EQ(ScreenPlacement::controlAt(engine_->scene(), tap), &figure_) << where;
    }
    // The reverse conversion must lead back to the figure's world position, within rounding.
    const Vector3 back = camera_.screenToWorldPoint(c.centre);
    EXPECT_NEAR(back.x, c.figure.x, 1e-4) << where;
    EXPECT_NEAR(back.y, c.figure.y, 1e-4) << where;
  }
}

TEST_F(WorldPlacement, AFigureIsNoLongerFoundAtItsWorldCoordinatesReadAsPixels) {
  figure_.setPosition({2, 3, 0});
  // If world coordinates were taken as pixels, the figure would cover about (2, 3) to (50, 51) and
  // this tap would hit it.
  EXPECT_EQ(ScreenPlacement::controlAt(engine_->scene(), {10, 10}), nullptr);
  EXPECT_EQ(ScreenPlacement::controlAt(engine_->scene(), {520, 400}), &figure_);
}

TEST_F(WorldPlacement, LaterFiguresDrawOverEarlierOnesAndHiddenOnesAreSkipped) {
  GameObject& second = field_.createChild("second");
  second.setSize({48, 48});
  second.addComponent<engine::Button>();
  GameObject& hidden = field_.createChild("hidden");
  hidden.setSize({48, 48});
  hidden.addComponent<engine::Button>();
  hidden.setActive(false);
  figure_.setPosition({1, 1, 0});
  second.setPosition({1.1f, 1, 0});
  hidden.setPosition({1, 1, 0});
  // The figure is centred at x 440 and the second at 448, so x 444 lies in both, and in the hidden
  // one too. The later of the visible two wins.
  EXPECT_EQ(ScreenPlacement::controlAt(engine_->scene(), {444, 560}), &second);
  EXPECT_FALSE(placed().contains(&hidden));
}

TEST_F(WorldPlacement, WithoutACameraNothingOfTheWorldIsPlaced) {
  figure_.setPosition({0, 0, 0});
  view_.camera = nullptr;
  auto rects = placed();
  // The field keeps its own rectangle; only what lies below it depends on the camera.
  EXPECT_TRUE(rects.contains(&field_));
  EXPECT_FALSE(rects.contains(&figure_));
  EXPECT_FALSE(rects.contains(&label_));

  // A camera destroyed under the view is the same as none.
  view_.camera = &camera_;
  cameraObject_.destroy();
  // After this flush the fixture's camera_ and cameraObject_ refer to destroyed objects and must
  // not be used. The view's own camera reference turns empty by itself.
  engine_->scene().flushDestroyed();
  EXPECT_FALSE(view_.camera);
  EXPECT_EQ(ScreenPlacement::controlAt(engine_->scene(), {360, 640}), nullptr);
}

TEST_F(WorldPlacement, AScrollViewAboveStillClipsTheWorld) {
  // The field inside a scroll view showing the top 600 pixels of the screen.
  GameObject& viewport = engine_->scene().root().createChild("viewport");
  viewport.setSize({720, 600});
  viewport.addComponent<engine::ScrollRect>();
  // With the field under the viewport, the world is still projected onto the full screen: 640 - 3
  // × 80 = 400 is within the 600 visible pixels, while 640 + 3 × 80 = 880 is not.
  field_.setParent(viewport);
  figure_.setPosition({0, 3, 0});  // drawn at y 400, inside
  EXPECT_EQ(ScreenPlacement::controlAt(engine_->scene(), {360, 400}), &figure_);
  figure_.setPosition({0, -3, 0});  // drawn at y 880, clipped away
  EXPECT_EQ(ScreenPlacement::controlAt(engine_->scene(), {360, 880}), nullptr);
}

TEST_F(WorldPlacement, TheOffscreenPictureShowsTheFigureWhereTheCameraProjectsIt) {
  constexpr Color kRed{200, 30, 30, 255};
  constexpr Color kGreen{30, 200, 30, 255};
  constexpr Color kBackground{20, 24, 28, 255};
  figure_.addComponent<engine::Image>().color = kRed;
  label_.addComponent<engine::Image>().color = kGreen;
  cameraObject_.setPosition({1, -1, -10});
  figure_.setPosition({3, 2, 0});  // 2 units right and 3 up of the camera: centred at (520, 400)

  engine::OffscreenRenderer renderer(engine::FontCache::kDefaultFont, LINGQI_ASSETS_DIR "/sprites");
  std::string error;
  const auto surface = renderer.draw(engine_->scene(), error);
  // Has to stop the test here, as the pixel reader below dereferences the surface.
  ASSERT_TRUE(surface) << error;
  // Rows are pitch bytes apart, which may be more than width × 4, and each pixel is read as four
  // bytes in the order of Color's fields.
  const auto pixel = [&](int x, int y) {
    const auto* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
    return Color{p[0], p[1], p[2], p[3]};
  };
  struct Case {
    int x;
    int y;
    Color expected;
  };
  // The figure covers x 496 to 544 and y 376 to 424; the label, 40 pixels up and left, covers x
  // 456 to 584 and y 336 to 368. The samples sit just inside or just outside those edges, so a
  // shift of a few pixels or a scaled size would show.
  const Case cases[] = {
      {520, 400, kRed},        {497, 377, kRed},        {542, 422, kRed},
      {494, 400, kBackground}, {546, 400, kBackground}, {520, 426, kBackground},
      {460, 340, kGreen},      {580, 365, kGreen},      {3, 2, kBackground},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
  }
}

}  // namespace
