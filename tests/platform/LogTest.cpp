/*
 * Tests the two places a log line can go: a Capture object that records lines in memory while it
 * exists, and a file on disk that rotates at a size limit. The log calls are static, so a test
 * receives lines simply by holding a Capture in scope, with nothing passed to the code that logs.
 * The file tests read the written text back from disk instead.
 */
#include "platform/Log.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempFolder.h"

namespace {

using engine::Log;

TEST(Log, CaptureKeepsLinesInOrderWithTheirLevel) {
  Log::Capture log;
  Log::info("登入 ok");
  Log::error("save failed");
  // Braces and a percent sign would be altered or rejected if the message were ever used as a
  // format string, so the text must come back unchanged.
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
  // 4 threads × 100 lines. The joins above come first, so no thread is still logging while the
  // capture is read.
  EXPECT_EQ(log.errors().size(), 400u);
  EXPECT_TRUE(log.contains(Log::Level::Error, "thread 3 line 99"));
}

TEST(Log, TheFileKeepsEveryLineAndRotatesWithinItsBound) {
  const TempFolder folder("lingqi-log");
  const std::filesystem::path file = folder / "lingqi.log";
  std::string error;
  // The limit is 4096 bytes per file with 2 older files kept beside the current one, which gives
  // the 3 files and 3 × 4096 = 12288 bytes checked below.
  ASSERT_TRUE(Log::writeTo(file, error, 4096, 2)) << error;
  Log::info("第一行");
  Log::error("第二行");
  const auto read = [](const std::filesystem::path& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
  };
  const std::string start = read(file);
  EXPECT_NE(start.find("] [info] 第一行\n"), std::string::npos) << start;
  EXPECT_NE(start.find("] [error] 第二行\n"), std::string::npos) << start;

  // Some forty kilobytes: far more than the three files hold.
  for (int i = 0; i < 500; ++i) {
    Log::info("line " + std::to_string(i) + std::string(64, '.'));
  }
  // Closing ends the file's share of the log: the next line must not appear in it.
  Log::closeFile();
  Log::info("after the file");
  std::uintmax_t bytes = 0;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    bytes += entry.file_size();
    ++files;
  }
  EXPECT_EQ(files, 3);
  EXPECT_LE(bytes, 3u * 4096);
  const std::string last = read(file);
  EXPECT_NE(last.find("line 499."), std::string::npos);
  EXPECT_EQ(last.find("after the file"), std::string::npos);
  // The oldest file kept must already have lost the first lines, which shows that rotation
  // discards old text.
  EXPECT_EQ(read(folder / "lingqi.2.log").find("第一行"), std::string::npos);
}

TEST(Log, AFileThatCannotBeOpenedSaysWhy) {
  std::string error;
  // /proc accepts no new folders, even from root, so the open fails whoever runs the test.
  EXPECT_FALSE(Log::writeTo("/proc/no/such/folder/lingqi.log", error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
