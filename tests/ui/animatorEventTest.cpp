/*
 * Checks on a small hand-built tree that setFalse switches off just the banner's own flag: the
 * label below goes inactive through its parent, and the layer above stays on.
 */
#include "ui/animatorEvent.h"

#include <gtest/gtest.h>

#include "platform/GameObject.h"
#include "support/ScopedEngine.h"

namespace {

TEST(animatorEvent, SetFalseHidesOnlyItsOwnObject) {
  ScopedEngine game;
  engine::GameObject& layer = game->scene().root().createChild("层");
  engine::GameObject& banner = layer.createChild("横幅");
  engine::GameObject& label = banner.createChild("text");
  auto& event = banner.addComponent<animatorEvent>();

  event.setFalse();
  EXPECT_FALSE(banner.activeSelf());
  EXPECT_FALSE(label.activeInHierarchy());
  EXPECT_TRUE(label.activeSelf());
  EXPECT_TRUE(layer.activeSelf());

  // A repeated call must not toggle the banner back on.
  event.setFalse();
  EXPECT_FALSE(banner.activeSelf());
}

}  // namespace
