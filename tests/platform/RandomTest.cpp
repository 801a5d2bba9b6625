/*
 * Tests the seeded random source: equal seeds give equal sequences, integer ranges exclude their
 * upper bound, and float ranges include it. Seeds are fixed, so the sampling loops give the same
 * outcome on every run of the same build.
 */
#include "platform/Random.h"

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Alternates float and integer draws, so a comparison covers both overloads and how they share the
// generator's state. A count of 50 gives 100 values.
std::vector<float> draws(engine::Random& random, int count) {
  std::vector<float> values;
  for (int i = 0; i < count; ++i) {
    values.push_back(random.range(0.0f, 1000.0f));
    values.push_back(static_cast<float>(random.range(0, 1000)));
  }
  return values;
}

TEST(Random, TheSameSeedRepeatsTheSequence) {
  engine::Random a(42);
  engine::Random b(42);
  const std::vector<float> first = draws(a, 50);
  EXPECT_EQ(first, draws(b, 50));
  // By now a has moved on by 100 values, so it must differ; seeding again takes it back to the
  // start.
  EXPECT_NE(first, draws(a, 50));
  a.seed(42);
  EXPECT_EQ(first, draws(a, 50));
}

TEST(Random, IntegersCoverTheRangeWithoutTheUpperBound) {
  struct Case {
    int min;
    int maxExclusive;
  };
  engine::Random random(7);
  for (const Case c : {Case{0, 2}, Case{-3, 3}, Case{5, 6}}) {
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
      const int value = random.range(c.min, c.maxExclusive);
      ASSERT_GE(value, c.min);
      ASSERT_LT(value, c.maxExclusive);
      seen.insert(value);
    }
    // With {-3, 3} the six values -3 to 2 must all turn up; 2000 draws make a gap very unlikely.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.maxExclusive - c.min)) << c.min;
  }
  // The width here is 2^32 - 1, which would overflow if computed as an int.
  const int wide = random.range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  EXPECT_LT(wide, std::numeric_limits<int>::max());
}

TEST(Random, RealsStayWithinBothBoundsAndReachTheUpperOne) {
  engine::Random random(11);
  for (int i = 0; i < 2000; ++i) {
    const float value = random.range(-2.5f, 4.0f);
    ASSERT_GE(value, -2.5f);
    ASSERT_LE(value, 4.0f);
  }
  // Between two neighbouring floats a half-open draw would only ever give the lower one.
  const float low = 1.0f;
  const float high = std::nextafter(low, 2.0f);
  std::set<float> seen;
  for (int i = 0; i < 200; ++i) {
    seen.insert(random.range(low, high));
  }
  EXPECT_EQ(seen, (std::set<float>{low, high}));
}

TEST(Random, DegenerateRangesGiveTheMinimum) {
  engine::Random random(3);
  EXPECT_EQ(random.range(5, 5), 5);
  EXPECT_EQ(random.range(5, 2), 5);
  EXPECT_EQ(random.range(1.5f, 1.5f), 1.5f);
  EXPECT_EQ(random.range(2.0f, 1.0f), 2.0f);
  // NaN compares false with everything, so a plain max <= min test would let it through.
  EXPECT_EQ(random.range(2.0f, std::numeric_limits<float>::quiet_NaN()), 2.0f);
}

}  // namespace
