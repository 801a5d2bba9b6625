#include "game/store/CommitQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "game/store/Database.h"
#include "game/store/StoreMetrics.h"

namespace {

// A migrated database with one table in a temporary folder.
class CommitQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_);
    std::string error;
    ASSERT_TRUE(db_.open((folder_ / "q.db").string(), error)) << error;
    ASSERT_TRUE(db_.migrate({"CREATE TABLE a (x INTEGER UNIQUE)"}, error)) << error;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::int64_t rows() {
    std::int64_t count = -1;
    db_.transaction([&] {
      return db_.run("SELECT count(*) FROM a", {},
                     [&](const Database::Row& row) { count = row.integer(0); });
    });
    return count;
  }

  std::filesystem::path folder_ = std::filesystem::temp_directory_path() /
                                  ("lingqi-queue-" + std::to_string(std::random_device()()));
  Database db_;
  MetricRegistry metrics_;
  StoreMetrics storeMetrics_{metrics_, "sqlite"};
};

}  // namespace

TEST_F(CommitQueueTest, RefusedWorkIsUndoneWhileItsBatchNeighboursAreKept) {
  CommitQueue queue(db_, storeMetrics_);
  queue.start();
  constexpr int kThreads = 4;
  constexpr int kEach = 50;
  std::atomic<int> committed{0};
  std::atomic<int> calls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        int value = t * kEach + i;
        queue.submit(
            [&, value] {
              // Every tenth piece of work writes, then refuses: its row must not survive.
              db_.transaction(
                  [&] { return db_.run("INSERT INTO a VALUES (?)", {value}) && value % 10 != 0; });
            },
            [&](bool kept) {
              ++calls;
              committed += kept;
            });
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  queue.stop();
  EXPECT_EQ(calls, kThreads * kEach);
  EXPECT_EQ(committed, kThreads * kEach);
  EXPECT_EQ(rows(), kThreads * kEach * 9 / 10);
}

TEST_F(CommitQueueTest, StopFinishesTheQueuedWorkFirst) {
  CommitQueue queue(db_, storeMetrics_);
  queue.start();
  std::atomic<int> calls{0};
  for (int i = 0; i < 100; ++i) {
    queue.submit(
        [&, i] { db_.transaction([&] { return db_.run("INSERT INTO a VALUES (?)", {i}); }); },
        [&](bool) { ++calls; });
  }
  queue.stop();
  EXPECT_EQ(calls, 100);
  EXPECT_EQ(rows(), 100);
}
