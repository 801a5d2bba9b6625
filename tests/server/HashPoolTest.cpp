#include "game/HashPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

// Work past the queue's limit is refused at once, while the threads are busy; what was queued
// runs before stop returns.
TEST(HashPool, RefusesPastItsQueueAndFinishesWhatItTook) {
  HashPool pool(1, 2);
  pool.start();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> started;
  std::atomic<int> ran{0};
  ASSERT_TRUE(pool.tryPost([&] {
    started.set_value();
    released.wait();
    ++ran;
  }));
  started.get_future().wait();
  EXPECT_TRUE(pool.tryPost([&] { ++ran; }));
  EXPECT_TRUE(pool.tryPost([&] { ++ran; }));
  EXPECT_FALSE(pool.tryPost([&] { ++ran; }));
  release.set_value();
  pool.stop();
  EXPECT_EQ(ran.load(), 3);
  EXPECT_FALSE(pool.tryPost([&] { ++ran; })) << "a stopped pool takes nothing";
}
