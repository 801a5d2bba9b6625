/*
 * Checks that advancing a frame adds to the clock's time and that the fixed step changes only to a
 * positive length.
 */
#include "platform/Clock.h"

#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(Clock, AdvanceSetsTheFrameLengthAndAddsItToTheTime) {
  engine::Clock clock;
  EXPECT_FLOAT_EQ(clock.time(), 0);
  EXPECT_FLOAT_EQ(clock.fixedDeltaTime(), 0.02f);
  EXPECT_FALSE(clock.isPlaying());

  clock.advance(0.1f);
  clock.advance(0.25f);
  EXPECT_FLOAT_EQ(clock.deltaTime(), 0.25f);
  EXPECT_FLOAT_EQ(clock.time(), 0.35f);
}

TEST(Clock, FixedStepKeepsItsLengthWhenGivenOneThatIsNotPositive) {
  engine::Clock clock;
  clock.setFixedDeltaTime(0.05f);
  // NaN compares false with everything, so a plain test for zero or less would miss it.
  for (const float bad : {0.0f, -0.02f, std::numeric_limits<float>::quiet_NaN()}) {
    clock.setFixedDeltaTime(bad);
    EXPECT_FLOAT_EQ(clock.fixedDeltaTime(), 0.05f) << bad;
  }
}

}  // namespace
