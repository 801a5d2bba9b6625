/*
 * Exercises Event, which holds handlers made of an object and a member function and calls them
 * when raised. Handlers run in the order they subscribed and are removed by an equal handler built
 * afresh. Unlike EventDispatcher, an exception from a handler passes through to the code that
 * raised the event. The last test subscribes from two threads at once.
 */
#include "core/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

struct Indicator {
  std::string name;
  Calls* calls = nullptr;
  // Used only by onceThenLeave, so tests that never run that handler leave it null.
  Event<std::string, bool>* event = nullptr;

  void updateRed(const std::string& type, bool open) {
    calls->push_back(name + ":" + type + (open ? "+" : "-"));
  }
  void refresh() { calls->push_back(name); }
  void onceThenLeave(const std::string& type, bool open) {
    updateRed(type, open);
    event->unsubscribe({this, &Indicator::onceThenLeave});
  }
  void fail() { throw std::runtime_error("refresh broke"); }
};

}  // namespace

TEST(Event, HandlersRunInSubscriptionOrderAndLeaveByFreshHandler) {
  Event<std::string, bool> openRed;
  Calls calls;
  Indicator a{"a", &calls};
  Indicator b{"b", &calls};
  EXPECT_FALSE(openRed.hasSubscribers());
  // Raising an event that has no subscribers does nothing.
  openRed.raise("内视", true);

  openRed.subscribe({&a, &Indicator::updateRed});
  openRed.subscribe({&b, &Indicator::updateRed});
  openRed.subscribe({&a, &Indicator::updateRed});
  EXPECT_TRUE(openRed.hasSubscribers());
  openRed.raise("内视", true);
  EXPECT_EQ(calls, (Calls{"a:内视+", "b:内视+", "a:内视+"}));

  calls.clear();
  // Of the two equal subscriptions the later one goes, which leaves a before b.
  openRed.unsubscribe({&a, &Indicator::updateRed});
  // b is subscribed with another member function, so this matches nothing and is ignored.
  openRed.unsubscribe({&b, &Indicator::onceThenLeave});
  openRed.raise("内视", false);
  EXPECT_EQ(calls, (Calls{"a:内视-", "b:内视-"}));

  openRed.unsubscribe({&a, &Indicator::updateRed});
  openRed.unsubscribe({&b, &Indicator::updateRed});
  EXPECT_FALSE(openRed.hasSubscribers());
}

TEST(Event, HandlerMayUnsubscribeItselfWhileRaised) {
  Event<std::string, bool> openRed;
  Calls calls;
  Indicator a{"a", &calls, &openRed};
  Indicator b{"b", &calls, &openRed};
  openRed.subscribe({&a, &Indicator::onceThenLeave});
  openRed.subscribe({&b, &Indicator::updateRed});
  // a leaves during this raise, and b, next in line, must still be called for it.
  openRed.raise("x", true);
  openRed.raise("y", true);
  EXPECT_EQ(calls, (Calls{"a:x+", "b:x+", "b:y+"}));
}

TEST(Event, FailingHandlerReachesTheRaiser) {
  Event<> dataComplete;
  Calls calls;
  Indicator a{"a", &calls};
  Indicator b{"b", &calls};
  dataComplete.subscribe({&a, &Indicator::refresh});
  dataComplete.subscribe({&a, &Indicator::fail});
  dataComplete.subscribe({&b, &Indicator::refresh});
  // The first handler has already run when the second throws, and b is not reached.
  EXPECT_THROW(dataComplete.raise(), std::runtime_error);
  EXPECT_EQ(calls, (Calls{"a"}));
}

namespace {

struct Tally {
  std::atomic<int> hits{0};
  void hit() { ++hits; }
};

}  // namespace

TEST(Event, ConcurrentSubscriptionsAreAllKept) {
  Event<> dataComplete;
  std::vector<Tally> tallies(2);
  std::vector<std::thread> threads;
  for (Tally& t : tallies) {
    threads.emplace_back([&dataComplete, &t] {
      for (int i = 0; i < 500; ++i) {
        // An addition lost between the two threads would leave one of the tallies below 500.
        dataComplete.subscribe({&t, &Tally::hit});
      }
    });
  }
  for (std::thread& t : threads) {
    t.join();
  }
  // Raised after both joins, so all 1000 subscriptions are in place and each adds one hit.
  dataComplete.raise();
  for (const Tally& t : tallies) {
    EXPECT_EQ(t.hits, 500);
  }
}
