/*
 * Converts points between screen and world in both directions and compares them within small
 * tolerances. Screen y grows downwards while world y grows upwards.
 */
#include "platform/widgets/Camera.h"

#include <gtest/gtest.h>

#include "platform/GameObject.h"

namespace {

using engine::Camera;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

void expectNear(Vector3 actual, Vector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4);
  EXPECT_NEAR(actual.y, expected.y, 1e-4);
  EXPECT_NEAR(actual.z, expected.z, 1e-4);
}

// For {488, 512} the offsets from the screen centre {360, 640} are 128 pixels right and 128 up,
// one unit each: {3 + 1, -2 + 1}. The depth of -10 comes from the camera.
TEST(Camera, ScreenPointsMapAroundTheCameraPosition) {
  GameObject object("Main Camera");
  object.setLocalPosition({3, -2, -10});
  Camera& camera = object.addComponent<Camera>();
  // 1280 pixels span 10 units, so one pixel is 1/128 unit.
  const struct {
    Vector2 screen;
    Vector3 world;
  } cases[] = {
      {{360, 640}, {3, -2, -10}},
      {{0, 0}, {3 - 360.0f / 128, 3, -10}},
      {{720, 1280}, {3 + 360.0f / 128, -7, -10}},
      {{488, 512}, {4, -1, -10}},
  };
  for (const auto& c : cases) {
    expectNear(camera.screenToWorldPoint(c.screen), c.world);
    const Vector2 back = camera.worldToScreenPoint(c.world);
    EXPECT_NEAR(back.x, c.screen.x, 1e-2);
    EXPECT_NEAR(back.y, c.screen.y, 1e-2);
  }
}

TEST(Camera, OrthographicSizeScalesTheView) {
  Camera camera;
  // Half the view height is 10 units, so 1280 pixels span 20 and -5 units become 320 pixels. The
  // point's depth of 7 plays no part.
  camera.orthographicSize = 10;
  expectNear(camera.screenToWorldPoint({360, 0}), {0, 10, 0});
  const Vector2 screen = camera.worldToScreenPoint({-5, -5, 7});
  EXPECT_NEAR(screen.x, 360 - 320, 1e-3);
  EXPECT_NEAR(screen.y, 640 + 320, 1e-3);
}

}  // namespace
