/*
 * Checks how the 720×1280 reference screen is fitted into windows of other shapes and how window
 * points are mapped back to it. The smaller of the two side ratios sets the scale, and the space
 * left over is split into two equal bars.
 */
#include "platform/sdl/Letterbox.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using engine::Letterbox;
using engine::Vector2;

TEST(Letterbox, FitsTheReferenceScreenKeepingItsShape) {
  struct Case {
    int w;
    int h;
    Letterbox::Area area;
  };
  // For 1920×1080 the height decides: 1080 / 1280 = 0.84375, so the width is 607.5, rounded to
  // 608, and the left bar (1920 - 608) / 2 = 656. An empty window still gets an area of 1 by 1.
  const std::vector<Case> cases{
      {720, 1280, {0, 0, 720, 1280}},    {360, 640, {0, 0, 360, 640}},
      {1000, 1280, {140, 0, 720, 1280}},                        // bars left and right
      {720, 1600, {0, 160, 720, 1280}},                         // bars above and below
      {1920, 1080, {656, 0, 608, 1080}}, {0, 0, {0, 0, 1, 1}},  // a window being minimised
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Letterbox(c.w, c.h).area(), c.area) << c.w << "x" << c.h;
  }
}

TEST(Letterbox, MapsWindowPointsBackToReferencePixels) {
  const Letterbox box(1000, 640);  // scale 0.5, screen at x 320..680
  struct Case {
    Vector2 window;
    Vector2 reference;
    bool onScreen;
  };
  // Points on a bar are mapped too, here (100 - 320) / 0.5 = -440, so callers need onScreen to
  // reject them. The right edge is exclusive: 718 is on the screen and 720 is not.
  const std::vector<Case> cases{
      {{320, 0}, {0, 0}, true},        {{500, 320}, {360, 640}, true},
      {{679, 639}, {718, 1278}, true}, {{100, 320}, {-440, 640}, false},  // on the left bar
      {{680, 320}, {720, 640}, false},  // just past the right edge
  };
  for (const Case& c : cases) {
    const Vector2 p = box.toReference(c.window);
    EXPECT_FLOAT_EQ(p.x, c.reference.x) << c.window.x << "," << c.window.y;
    EXPECT_FLOAT_EQ(p.y, c.reference.y) << c.window.x << "," << c.window.y;
    EXPECT_EQ(Letterbox::onScreen(p), c.onScreen) << c.window.x << "," << c.window.y;
  }
}

}  // namespace
