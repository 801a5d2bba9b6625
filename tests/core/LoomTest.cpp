/*
 * Checks how Loom takes actions from any thread and runs them on the thread that steps the engine.
 * The fixture tests queue with QueueOnMainThread, advance frames with engine->step, then read what
 * the actions noted. A delay of zero or less makes an action due in the next frame; a positive one
 * holds it until the game clock has moved on that far. The fixture places its own host, while the
 * first test lets Loom::ins create one.
 */
#include "core/Loom.h"

#include <gtest/gtest.h>

#include <any>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Log.h"
#include "support/ScopedEngine.h"

namespace {

using Calls = std::vector<std::string>;

// An action that notes its name when it runs.
Loom::Action record(Calls& calls, std::string name) {
  // The name is copied into the action but calls is held by reference, so the vector must outlive
  // any action that may still run.
  return [&calls, name](const std::any&) { calls.push_back(name); };
}

class LoomTest : public ::testing::Test {
 protected:
  LoomTest() { host = &engine->scene().root().createChild("host").addComponent<Loom>(); }

  float now() { return engine->clock().time(); }

  ScopedEngine engine;
  Loom* host = nullptr;
  Calls calls;
};

}  // namespace

TEST(Loom, InitializeCreatesOneHostWhileTheGameRuns) {
  ScopedEngine engine;
  // While the clock is not playing, ins returns null and creates nothing.
  engine->clock().setPlaying(false);
  EXPECT_EQ(Loom::ins(), nullptr);
  EXPECT_FALSE(Loom::isInitialized());

  engine->clock().setPlaying(true);
  Loom* host = Loom::ins();
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(Loom::isInitialized());
  EXPECT_EQ(host->gameObject()->name(), "Loom");
  EXPECT_EQ(host->gameObject()->parent(), &engine->scene().root());
  EXPECT_EQ(Loom::ins(), host);
  EXPECT_EQ(engine->scene().root().childCount(), 1u);
}

TEST_F(LoomTest, PlacedHostRegistersAndDisabledHostStaysAbsent) {
  EXPECT_TRUE(Loom::isInitialized());
  EXPECT_EQ(Loom::ins(), host);

  engine::Log::Capture log;
  host->gameObject()->setActive(false);
  EXPECT_EQ(Loom::ins(), nullptr);
  // Still one child: an inactive host is not replaced by a new one.
  EXPECT_EQ(engine->scene().root().childCount(), 1u);

  // With no host to take it, the action is dropped with one logged error rather than kept, so the
  // step after reactivation runs nothing.
  Loom::QueueOnMainThread(record(calls, "dropped"), {});
  EXPECT_EQ(log.errors().size(), 1u);
  host->gameObject()->setActive(true);
  EXPECT_EQ(Loom::ins(), nullptr);
  engine->step(0.1f);
  EXPECT_TRUE(calls.empty());
}

TEST_F(LoomTest, ImmediateActionsRunNextFrameInOrderWithTheirParam) {
  std::vector<int> seen;
  const Loom::Action take = [&seen](const std::any& p) { seen.push_back(std::any_cast<int>(p)); };
  Loom::QueueOnMainThread(take, 1);
  Loom::QueueOnMainThread(take, 2);
  Loom::QueueOnMainThread(take, 3, 0);
  EXPECT_TRUE(seen.empty());
  engine->step(0.02f);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  // A second frame would show an action that stayed queued after it ran.
  engine->step(0.02f);
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(LoomTest, ActionQueuedByAnActionWaitsForTheNextDrain) {
  Loom::QueueOnMainThread(
      [this](const std::any&) {
        calls.push_back("outer");
        Loom::QueueOnMainThread(record(calls, "inner"), {});
      },
      {});
  Loom::QueueOnMainThread(
      [this](const std::any&) {
        calls.push_back("outer late");
        // A delay of -1 is due at once, yet it too waits for the next drain. If it ran in the
        // current one, an action that queues itself would never let the frame end.
        Loom::QueueOnMainThread(record(calls, "inner late"), {}, -1);
      },
      {}, -1);
  engine->step(0.02f);
  EXPECT_EQ(calls, (Calls{"outer", "outer late"}));
  engine->step(0.02f);
  EXPECT_EQ(calls, (Calls{"outer", "outer late", "inner", "inner late"}));
}

TEST_F(LoomTest, DelayedActionsWaitForGameTime) {
  // Moves the clock off its starting value, so a due time not counted from the moment of queueing
  // would show.
  engine->step(0.5f);
  const float queuedAt = now();
  Loom::QueueOnMainThread(record(calls, "late"), {}, 2);
  Loom::QueueOnMainThread(record(calls, "now"), {}, -1);
  Loom::QueueOnMainThread(record(calls, "first"), {});
  std::vector<float> ranAt;
  while (calls.size() < 3) {
    engine->step(0.25f);
    // resize fills only the entries it adds, so an action keeps the time of the frame it ran in:
    // two entries after the first step, the third about two seconds later.
    ranAt.resize(calls.size(), now());
    ASSERT_LT(now(), queuedAt + 10) << "the delayed action never ran";
  }
  // "now" was queued before "first" but runs after it, because immediate actions go ahead of due
  // delayed ones within a frame.
  EXPECT_EQ(calls, (Calls{"first", "now", "late"}));
  EXPECT_EQ(ranAt[1], queuedAt + 0.25f);
  EXPECT_GE(ranAt[2], queuedAt + 2);
  EXPECT_LT(ranAt[2], queuedAt + 2 + 0.25f);
}

TEST_F(LoomTest, EqualDelayedItemsRunOnceEach) {
  const Loom::Action act = record(calls, "same");
  // The two entries are alike in action and delay, so removing due items by equality could lose
  // one of them. The second step would expose a rerun.
  Loom::QueueOnMainThread(act, {}, 0.1f);
  Loom::QueueOnMainThread(act, {}, 0.1f);
  engine->step(0.2f);
  engine->step(0.2f);
  EXPECT_EQ(calls, (Calls{"same", "same"}));
}

TEST_F(LoomTest, FailingActionIsLoggedAndTheRestOfItsBatchStillRuns) {
  engine::Log::Capture log;
  Loom::QueueOnMainThread(record(calls, "before"), {});
  // The throwing action sits between two others, so the catch has to cover one action at a time,
  // not the whole batch. The delayed pair below checks the same for due items.
  Loom::QueueOnMainThread([](const std::any&) { throw std::runtime_error("action broke"); }, {});
  Loom::QueueOnMainThread(record(calls, "after"), {});
  Loom::QueueOnMainThread([](const std::any&) { throw std::runtime_error("late broke"); }, {},
                          0.01f);
  Loom::QueueOnMainThread(record(calls, "delayed"), {}, 0.01f);
  engine->step(0.02f);
  EXPECT_TRUE(log.contains(engine::Log::Level::Error, "action broke"));
  EXPECT_TRUE(log.contains(engine::Log::Level::Error, "late broke"));
  EXPECT_EQ(calls, (Calls{"before", "after", "delayed"}));
}

namespace {

struct QueuedRun {
  int thread;
  int sequence;
  bool delayed;
  float earliest;
  float ranAt;
  std::thread::id ranOn;
};

}  // namespace

TEST_F(LoomTest, ActionsFromSeveralThreadsRunOnceOnTheMainThread) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 300;
  std::mutex runsMutex;
  std::vector<QueuedRun> runs;
  std::atomic<int> producersDone{0};

  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        const bool delayed = i % 2 == 1;
        const float delay = delayed ? 0.05f : 0;
        // Read before the call: if the main thread steps the clock in between, Loom's own due time
        // can only be later, so ranAt >= earliest still holds.
        const float earliest = engine->clock().time() + delay;
        Loom::QueueOnMainThread(
            [&, t, i, delayed, earliest](const std::any&) {
              std::lock_guard lock(runsMutex);
              runs.push_back(
                  {t, i, delayed, earliest, engine->clock().time(), std::this_thread::get_id()});
            },
            {}, delay);
      }
      ++producersDone;
    });
  }
  const std::thread::id mainThread = std::this_thread::get_id();
  // The bound turns lost actions into a failed size check instead of a hang.
  for (int frame = 0; frame < 200000; ++frame) {
    engine->step(0.01f);
    // Taken only after step returns, since the actions lock the same mutex while step runs them.
    std::lock_guard lock(runsMutex);
    if (producersDone == kThreads && runs.size() >= std::size_t{kThreads * kPerThread}) {
      break;
    }
  }
  for (std::thread& p : producers) {
    p.join();
  }
  // One more frame after the producers have ended: a repeated action would push the size past 4 *
  // 300 = 1200.
  engine->step(0.1f);

  ASSERT_EQ(runs.size(), std::size_t{kThreads * kPerThread});
  // Two lists per producer, immediate at thread * 2 and delayed right after it, so the delayed
  // runs of thread 3 land in seen[7]. Order is checked within a list, not between the two.
  std::vector<std::vector<int>> seen(kThreads * 2);
  for (const QueuedRun& r : runs) {
    EXPECT_EQ(r.ranOn, mainThread);
    EXPECT_GE(r.ranAt, r.earliest);
    seen[r.thread * 2 + (r.delayed ? 1 : 0)].push_back(r.sequence);
  }
  for (int t = 0; t < kThreads; ++t) {
    std::vector<int> immediate, delayed;
    for (int i = 0; i < kPerThread; ++i) {
      (i % 2 == 1 ? delayed : immediate).push_back(i);
    }
    EXPECT_EQ(seen[t * 2], immediate) << "thread " << t;
    EXPECT_EQ(seen[t * 2 + 1], delayed) << "thread " << t;
  }
}
