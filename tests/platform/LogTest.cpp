#include "platform/Log.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using engine::Log;

TEST(Log, CaptureKeepsLinesInOrderWithTheirLevel) {
  Log::Capture log;
  Log::info("登入 ok");
  Log::error("save failed");
  Log::info("{} and 100% are not format codes");
  ASSERT_EQ(log.lines().size(), 3u);
  EXPECT_EQ(log.lines()[1].level, Log::Level::Error);
  EXPECT_EQ(log.infos(), (std::vector<std::string>{"登入 ok", "{} and 100% are not format codes"}));
  EXPECT_EQ(log.errors(), (std::vector<std::string>{"save failed"}));
  EXPECT_TRUE(log.contains(Log::Level::Error, "failed"));
  EXPECT_FALSE(log.contains(Log::Level::Info, "failed"));
}

TEST(Log, NestedCapturesEachSeeTheirOwnLifetime) {
  Log::Capture outer;
  Log::info("before");
  {
    Log::Capture inner;
    Log::info("during");
    EXPECT_EQ(inner.infos(), (std::vector<std::string>{"during"}));
  }
  Log::info("after");
  EXPECT_EQ(outer.infos(), (std::vector<std::string>{"before", "during", "after"}));
}

TEST(Log, LinesFromManyThreadsAreAllCaptured) {
  Log::Capture log;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i) {
        Log::error("thread " + std::to_string(t) + " line " + std::to_string(i));
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(log.errors().size(), 400u);
  EXPECT_TRUE(log.contains(Log::Level::Error, "thread 3 line 99"));
}

}  // namespace
