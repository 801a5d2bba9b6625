#include "realtime/cameraMovement.h"

#include <gtest/gtest.h>

#include "platform/GameObject.h"
#include "platform/widgets/Camera.h"
#include "support/ScopedEngine.h"

namespace {

using engine::Vector3;

// With the default view a screen pixel is 1/128 of a world unit, so the numbers stay exact.
TEST(cameraMovement, DraggingPansSidewaysAgainstThePointerAndKeepsTheHeight) {
  ScopedEngine game;
  engine::GameObject& holder = game->scene().root().createChild("camera");
  holder.setPosition({0, 3, -10});
  holder.addComponent<engine::Camera>();
  auto& pan = holder.addComponent<cameraMovement>();
  pan.speed = 2;

  game->input().press({360, 640});
  game->step(0.25f);
  EXPECT_EQ(pan.previousPosition, (Vector3{0, 3, -10}));
  EXPECT_EQ(holder.position(), (Vector3{0, 3, -10}));

  // One unit to the right: the camera goes left by 1 × speed × the frame's length.
  game->input().moveTo({488, 640});
  game->step(0.25f);
  EXPECT_EQ(holder.position(), (Vector3{-0.5f, 3, -10}));
  game->input().moveTo({488, 0});
  game->step(0.25f);
  EXPECT_EQ(holder.position().y, 3);
  EXPECT_EQ(holder.position().z, -10);

  game->input().release();
  game->step(0.25f);
  const Vector3 resting = holder.position();
  game->input().moveTo({0, 0});
  game->step(0.25f);
  EXPECT_EQ(holder.position(), resting);
}

}  // namespace
