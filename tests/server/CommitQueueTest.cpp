#include "game/store/CommitQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "game/store/Database.h"
#include "game/store/StoreMetrics.h"
#include "support/Eventually.h"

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

  // A piece of work that inserts x, and whose answer lands in `kept` (-1 until it comes).
  void insert(CommitQueue& queue, int x, std::atomic<int>& kept) {
    queue.submit(
        [this, x] { db_.transaction([&] { return db_.run("INSERT INTO a VALUES (?)", {x}); }); },
        [&kept](bool committed) { kept = committed ? 1 : 0; });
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

TEST_F(CommitQueueTest, ABatchIsAnsweredOnlyAfterItsOwnFlushWhileTheNextOneRuns) {
  // The first flush is held until the test lets it go; the later ones pass at once.
  std::atomic<bool> held{true};
  std::atomic<int> flushes{0};
  CommitQueue queue(db_, storeMetrics_, [&] {
    ++flushes;
    while (held) {
      std::this_thread::yield();
    }
    return true;
  });
  queue.start();
  std::atomic<int> first{-1};
  insert(queue, 1, first);
  ASSERT_TRUE(eventually([&] { return flushes == 1; }));
  // Committed but not yet on disk: no answer. The next batch runs meanwhile, and is not
  // answered before the batch ahead of it either.
  std::atomic<int> second{-1};
  insert(queue, 2, second);
  ASSERT_TRUE(eventually([&] { return rows() == 2; }));
  EXPECT_EQ(first, -1);
  EXPECT_EQ(second, -1);
  held = false;
  ASSERT_TRUE(eventually([&] { return first == 1 && second == 1; }));
  queue.stop();
}

TEST_F(CommitQueueTest, AFailedFlushFailsItsBatchAndEveryLaterOneWhichNoLongerRuns) {
  std::atomic<bool> failing{false};
  CommitQueue queue(db_, storeMetrics_, [&] { return !failing; });
  queue.start();
  std::atomic<int> before{-1};
  insert(queue, 1, before);
  ASSERT_TRUE(eventually([&] { return before != -1; }));
  EXPECT_EQ(before, 1);

  failing = true;
  std::atomic<int> lost{-1};
  insert(queue, 2, lost);
  ASSERT_TRUE(eventually([&] { return lost != -1; }));
  EXPECT_EQ(lost, 0);

  // The disk may have dropped what it was given: nothing after is said to be kept, even once
  // flushes pass again, and no later work runs.
  failing = false;
  std::atomic<int> ran{0};
  std::atomic<int> after{-1};
  queue.submit([&] { ++ran; }, [&](bool committed) { after = committed ? 1 : 0; });
  ASSERT_TRUE(eventually([&] { return after != -1; }));
  EXPECT_EQ(after, 0);
  EXPECT_EQ(ran, 0);
  queue.stop();
}
