#include "common/IoThreads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

// A server starts its threads before its first accept or connect is queued: threads that found
// nothing to do and ended would leave it deaf, as world nodes under load were.
TEST(IoThreads, WorkQueuedAfterTheStartStillRuns) {
  boost::asio::io_context io;
  IoThreads threads(io);
  threads.start(2);
  // Time for threads without work to end, were they allowed to.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::promise<void> ran;
  boost::asio::post(io, [&ran] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(threads.stop());
  EXPECT_FALSE(threads.stop());
}
