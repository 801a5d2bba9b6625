/*
 * Moves a followed object, steps the engine and expects the camera at the object's x and y after
 * that same step, with its own z kept: a player at {2.5, -1, 4} puts it at {2.5, -1, -10}.
 */
#include "realtime/CameraFollow.h"

#include <gtest/gtest.h>

#include "platform/GameObject.h"
#include "support/ScopedEngine.h"

namespace {

TEST(CameraFollow, StaysOverTheFollowedObjectAtItsOwnDepth) {
  ScopedEngine game;
  engine::GameObject& player = game->scene().root().createChild("player");
  engine::GameObject& camera = game->scene().root().createChild("camera");
  camera.setPosition({0, 0, -10});
  camera.addComponent<CameraFollow>().playerPosition = &player;

  player.setPosition({2.5f, -1, 4});
  game->step(0.02f);
  EXPECT_EQ(camera.position(), (engine::Vector3{2.5f, -1, -10}));
  player.setPosition({-3, 6, 0});
  game->step(0.02f);
  EXPECT_EQ(camera.position(), (engine::Vector3{-3, 6, -10}));
}

}  // namespace
