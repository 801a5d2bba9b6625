/*
 * Feeds TokenBucket hand-written times instead of a real clock, so refills are exact and no test
 * sleeps.
 */
#include "common/TokenBucket.h"

#include <gtest/gtest.h>

#include <vector>

// Each case: a rate, then the times of attempts and which of them pass.
TEST(TokenBucket, PassesABurstThenTheRate) {
  struct Attempt {
    double at;
    bool passes;
  };
  struct Case {
    const char* name;
    TokenBucket::Rate rate;
    std::vector<Attempt> attempts;
  };
  // A rate is tokens per second, then the burst. In the backwards case the try at 5 must not
  // rewind the bucket's time, or 10.5 would see 5.5 seconds of refill and pass.
  const std::vector<Case> cases = {
      {"a burst of three, then none at once",
       {1, 3},
       {{0, true}, {0, true}, {0, true}, {0, false}}},
      {"one token back after a second", {1, 2}, {{0, true}, {0, true}, {0.5, false}, {1.0, true}}},
      {"a long pause refills no more than the burst",
       {10, 2},
       {{0, true}, {0, true}, {100, true}, {100, true}, {100, false}}},
      {"half a token a second", {0.5, 1}, {{0, true}, {1, false}, {2, true}, {3, false}}},
      {"a clock that goes back refills nothing",
       {1, 1},
       {{10, true}, {5, false}, {10.5, false}, {11, true}}},
  };
  for (const Case& c : cases) {
    // A fresh bucket starts full; the attempts of one case share it, so their order matters.
    TokenBucket bucket;
    for (std::size_t i = 0; i < c.attempts.size(); ++i) {
      EXPECT_EQ(bucket.take(c.rate, c.attempts[i].at), c.attempts[i].passes)
          << c.name << ", attempt " << i;
    }
  }
}

TEST(TokenBucket, IsFullWhenForgettingItChangesNothing) {
  const TokenBucket::Rate rate{2, 4};
  TokenBucket bucket;
  EXPECT_TRUE(bucket.full(rate, 0));
  // Leaves 3 of 4 tokens; at 2 a second that makes 3.8 at 0.4 and 4 at 0.5.
  ASSERT_TRUE(bucket.take(rate, 0));
  EXPECT_FALSE(bucket.full(rate, 0.4));
  EXPECT_TRUE(bucket.full(rate, 0.5));
}
