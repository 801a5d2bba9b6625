/*
 * Feeds pointer events to an Input by hand and checks what its queries report frame by frame.
 * Calls to press, release and moveTo only queue a change; beginFrame turns what was queued since
 * the last frame into the state the queries see. The exception is forget, which clears stored
 * object pointers at once, whether the press is still queued or already reported.
 */
#include "platform/Input.h"

#include <gtest/gtest.h>

#include "platform/GameObject.h"

namespace {

using engine::Input;
using engine::Vector2;

TEST(Input, PressIsSeenFromTheNextFrameAndHeldUntilRelease) {
  Input input;
  engine::GameObject target("button");
  input.press({10, 20}, &target);
  EXPECT_FALSE(input.pointerDown());
  EXPECT_FALSE(input.pointerHeld());

  input.beginFrame();
  EXPECT_TRUE(input.pointerDown());
  EXPECT_TRUE(input.pointerHeld());
  EXPECT_EQ(input.pointerPosition(), (Vector2{10, 20}));
  EXPECT_EQ(input.pressTarget(), &target);

  input.beginFrame();
  EXPECT_FALSE(input.pointerDown());
  EXPECT_TRUE(input.pointerHeld());
  EXPECT_EQ(input.pressTarget(), nullptr);

  input.release();
  EXPECT_TRUE(input.pointerHeld());
  input.beginFrame();
  EXPECT_FALSE(input.pointerHeld());
  EXPECT_FALSE(input.pointerDown());
}

TEST(Input, ATapBetweenTwoFramesIsPressedForOneFrame) {
  Input input;
  input.press({1, 1});
  // Both events fall between the same two frames; the press still shows for one full frame, and
  // the release takes effect on the frame after.
  input.release();
  input.beginFrame();
  EXPECT_TRUE(input.pointerDown());
  EXPECT_TRUE(input.pointerHeld());
  input.beginFrame();
  EXPECT_FALSE(input.pointerDown());
  EXPECT_FALSE(input.pointerHeld());
}

TEST(Input, APressAfterAReleaseBetweenFramesKeepsThePointerHeld) {
  Input input;
  input.press({1, 1});
  input.beginFrame();
  input.release();
  // The new press wins over the release queued before it, so the frame reports down again although
  // the pointer was already held.
  input.press({2, 2});
  input.beginFrame();
  EXPECT_TRUE(input.pointerDown());
  EXPECT_TRUE(input.pointerHeld());
  EXPECT_EQ(input.pointerPosition(), (Vector2{2, 2}));
}

TEST(Input, MovesAreLatchedAtTheNextFrame) {
  Input input;
  input.moveTo({5, 6});
  input.moveTo({7, 8});
  EXPECT_EQ(input.pointerPosition(), (Vector2{0, 0}));
  input.beginFrame();
  EXPECT_EQ(input.pointerPosition(), (Vector2{7, 8}));
  EXPECT_FALSE(input.pointerDown());
}

TEST(Input, ForgetDropsEveryReferenceToTheObject) {
  Input input;
  engine::GameObject gone("gone");
  engine::GameObject kept("kept");
  input.setSelected(&gone);
  input.press({0, 0}, &gone);
  input.forget(&kept);
  EXPECT_EQ(input.selected(), &gone);
  input.forget(&gone);
  EXPECT_EQ(input.selected(), nullptr);
  input.beginFrame();
  // The press itself survives the loss of its target: down is still reported, with a null target.
  EXPECT_TRUE(input.pointerDown());
  EXPECT_EQ(input.pressTarget(), nullptr);

  input.press({0, 0}, &gone);
  input.beginFrame();
  input.forget(&gone);
  EXPECT_EQ(input.pressTarget(), nullptr);
}

}  // namespace
