/*
 * Exercises EventDispatcher, which keeps listeners under a numeric id and calls them with the
 * arguments of a dispatch. Recorder objects write into one shared list, so a test can compare
 * which listeners ran, in what order and with what values. A log capture shows the errors that the
 * dispatcher reports instead of throwing them. The later tests change the registrations while a
 * dispatch is running, first from inside a listener and then from a second thread.
 */
#include "core/EventDispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Log.h"

namespace {

// A listener owner that writes what it receives into a shared record.
struct Recorder {
  std::string name;
  std::vector<std::string>* calls = nullptr;

  void onText(const std::string& text) { calls->push_back(name + ":" + text); }
  // Takes its text by value while onText takes a reference. Both register as Act<std::string>, so
  // the way a parameter is passed does not make a different signature.
  void alsoText(std::string text) { calls->push_back(name + " also:" + text); }
  void onList(const std::vector<int>& list) {
    calls->push_back(name + ":" + std::to_string(list.size()));
  }
  void onMove(std::string who, float x, float y) {
    calls->push_back(name + ":" + who + "," + std::to_string(int(x)) + "," +
                     std::to_string(int(y)));
  }
  void onNothing() { calls->push_back(name); }
  void fail(const std::string&) { throw std::runtime_error("listener broke"); }
  // The result depends on the length of the name, so it tells which listener answered: from 10,
  // "a" gives 11 and "bb" gives 12.
  int level(int base) { return base + static_cast<int>(name.size()); }
};

class EventDispatcherTest : public ::testing::Test {
 protected:
  // The recorder points at the fixture's list, and listeners are built from the recorder's
  // address, so tests keep it in a local variable for as long as it is registered.
  Recorder make(std::string name) { return Recorder{std::move(name), &calls}; }

  EventDispatcher bus;
  std::vector<std::string> calls;
  // GoogleTest builds a new fixture for each test, so the error counts below start from zero.
  engine::Log::Capture log;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(EventDispatcherTest, UnknownIdDoesNothingAndLogsNothing) {
  bus.DispatchEvent(9, std::string("x"));
  bus.DispatchEvent(9);
  bus.UnRegist(9, Act<std::string>());
  Recorder a = make("a");
  bus.UnRegist(9, Act<std::string>(&a, &Recorder::onText));
  // With no listener to give a value, the result is the type's zero.
  EXPECT_EQ(bus.DispatchEventFn<int>(9, 1), 0);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(log.errors().empty());
}

TEST_F(EventDispatcherTest, ListenersRunInOrderAndAreRemovedByFreshListeners) {
  Recorder a = make("a");
  Recorder b = make("b");
  bus.Regist(3, Act<std::string>(&a, &Recorder::onText));
  bus.Regist(3, Act<std::string>(&b, &Recorder::onText));
  bus.Regist(3, Act<std::string>(&a, &Recorder::alsoText));
  bus.DispatchEvent(3, std::string("x"));
  EXPECT_EQ(calls, (Calls{"a:x", "b:x", "a also:x"}));

  // Same member function of another owner, and another member function of the same owner,
  // are different listeners.
  calls.clear();
  // A newly built listener equals the registered one when the owner and the member function are
  // the same, so callers need not keep the original object for removal.
  bus.UnRegist(3, Act<std::string>(&a, &Recorder::onText));
  bus.DispatchEvent(3, "y");
  EXPECT_EQ(calls, (Calls{"b:y", "a also:y"}));
  EXPECT_TRUE(log.errors().empty());
}

TEST_F(EventDispatcherTest, RegisteredTwiceRunsTwiceUntilRemovedOnce) {
  Recorder a = make("a");
  Recorder b = make("b");
  bus.Regist(1, Act<std::string>(&a, &Recorder::onText));
  bus.Regist(1, Act<std::string>(&b, &Recorder::onText));
  bus.Regist(1, Act<std::string>(&a, &Recorder::onText));
  bus.DispatchEvent(1, "x");
  EXPECT_EQ(calls, (Calls{"a:x", "b:x", "a:x"}));

  // The last equal registration goes.
  calls.clear();
  // Taking the first "a" instead of the last would leave the order b, a, and the comparison below
  // would fail.
  bus.UnRegist(1, Act<std::string>(&a, &Recorder::onText));
  bus.DispatchEvent(1, "y");
  EXPECT_EQ(calls, (Calls{"a:y", "b:y"}));
}

TEST_F(EventDispatcherTest, EmptiedIdStaysAndLogsAMissingKeyOnRemoval) {
  Recorder a = make("a");
  const Act<std::string, float, float> move(&a, &Recorder::onMove);
  bus.Regist(3, move);
  // The id has an entry, but for another signature. This removal logs nothing, and neither does
  // the dispatch to the emptied id below.
  bus.UnRegist(3, Act<std::string>(&a, &Recorder::onText));
  bus.UnRegist(3, move);
  bus.DispatchEvent(3, std::string("b"), 1.0f, 2.0f);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(log.errors().empty());

  // The id is still known although its last listener has gone, so this removal is logged. An id
  // that never had a listener stays silent, as the first test shows with 9.
  bus.UnRegist(3, move);
  EXPECT_EQ(log.errors(), (Calls{"Key3不存在！"}));

  // An emptied id takes listeners of any signature again.
  EXPECT_TRUE(bus.Regist(3, Act<std::string>(&a, &Recorder::onText)));
  bus.DispatchEvent(3, "c");
  EXPECT_EQ(calls, (Calls{"a:c"}));
}

TEST_F(EventDispatcherTest, FailingListenerIsLoggedTwiceAndStopsThatDispatch) {
  Recorder a = make("a");
  Recorder b = make("b");
  bus.Regist(2, Act<std::string>(&a, &Recorder::onText));
  bus.Regist(2, Act<std::string>(&a, &Recorder::fail));
  bus.Regist(2, Act<std::string>(&b, &Recorder::onText));
  // The exception stays inside DispatchEvent: the call returns normally, but b, registered after
  // the failing listener, does not run.
  bus.DispatchEvent(2, "x");

  EXPECT_EQ(calls, (Calls{"a:x"}));
  const Calls errors = log.errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "listener broke");
  EXPECT_NE(errors[1].find("stack trace"), std::string::npos);
}

TEST_F(EventDispatcherTest, MismatchedDispatchRunsNothingAndIsLogged) {
  Recorder a = make("a");
  bus.Regist(4, Act<std::vector<int>>(&a, &Recorder::onList));
  bus.DispatchEvent(4, std::string("text"));
  bus.DispatchEvent(4);
  EXPECT_TRUE(calls.empty());
  // Each mismatched dispatch logs two errors, so two dispatches make four. The listener stays
  // registered and still receives the matching list below.
  EXPECT_EQ(log.errors().size(), 4u);

  bus.DispatchEvent(4, std::vector<int>{1, 2});
  EXPECT_EQ(calls, (Calls{"a:2"}));
}

TEST_F(EventDispatcherTest, MismatchedRegistrationIsRefusedAndKeepsTheEntry) {
  Recorder a = make("a");
  bus.Regist(0, Act<std::string, float, float>(&a, &Recorder::onMove));
  EXPECT_FALSE(bus.Regist(0, Act<std::string>(&a, &Recorder::onText)));
  // Value listeners share their ids with plain ones, so this is refused on an id that already
  // holds an Act. Each refusal returns false and logs one error.
  EXPECT_FALSE(bus.RegistFn(0, Fn<int, int>(&a, &Recorder::level)));
  EXPECT_EQ(log.errors().size(), 2u);

  bus.DispatchEvent(0, std::string("b"), 1.0f, 2.0f);
  EXPECT_EQ(calls, (Calls{"a:b,1,2"}));
}

TEST_F(EventDispatcherTest, AbsentListenersAreIgnored) {
  Recorder* nobody = nullptr;
  // A null owner makes an empty listener. Regist still returns true, as it does when it stores
  // one: false stands for a mismatch, not for "nothing added".
  EXPECT_TRUE(bus.Regist(5, Act<>(nobody, &Recorder::onNothing)));
  EXPECT_TRUE(bus.Regist(5, Act<>()));
  // No entry was made, so removal finds no key and logs nothing.
  bus.UnRegist(5, Act<>());
  Recorder a = make("a");
  bus.RemoveDelegate(5, Act<>(&a, &Recorder::onNothing));
  EXPECT_TRUE(log.errors().empty());
}

TEST_F(EventDispatcherTest, ValueListenersReturnTheLastResult) {
  Recorder a = make("a");
  Recorder bb = make("bb");
  EXPECT_EQ(bus.DispatchEventFn<int>(7, 10), 0);
  bus.RegistFn(7, Fn<int, int>(&a, &Recorder::level));
  EXPECT_EQ(bus.DispatchEventFn<int>(7, 10), 11);
  bus.RegistFn(7, Fn<int, int>(&bb, &Recorder::level));
  // Both listeners are registered now, and the value of the later one is returned; they are not
  // added up.
  EXPECT_EQ(bus.DispatchEventFn<int>(7, 10), 12);
  bus.UnRegistFn(7, Fn<int, int>(&bb, &Recorder::level));
  EXPECT_EQ(bus.DispatchEventFn<int>(7, 10), 11);
  // Asking for another result type is a mismatch.
  EXPECT_EQ(bus.DispatchEventFn<float>(7, 10), 0.0f);
  // Both errors come from the float request, which gives 0 without running the int listener's
  // value through.
  EXPECT_EQ(log.errors().size(), 2u);
}

TEST_F(EventDispatcherTest, ClearEventListenerEmptiesEveryId) {
  Recorder a = make("a");
  bus.Regist(1, Act<>(&a, &Recorder::onNothing));
  bus.Regist(2, Act<std::string>(&a, &Recorder::onText));
  bus.ClearEventListener();
  bus.DispatchEvent(1);
  bus.DispatchEvent(2, "x");
  // Clearing forgets the ids themselves: this removal logs nothing, whereas an id emptied through
  // UnRegist would log a missing key.
  bus.UnRegist(2, Act<std::string>(&a, &Recorder::onText));
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(log.errors().empty());
}

namespace {

// Removes itself when it first runs.
struct OneShot {
  EventDispatcher* bus;
  int runs = 0;
  void once(const std::string&) {
    ++runs;
    // Changes the listener list while the dispatcher is still working through it.
    bus->UnRegist(1, Act<std::string>(this, &OneShot::once));
  }
};

}  // namespace

TEST_F(EventDispatcherTest, ListenerMayRemoveItselfWhileRunning) {
  OneShot shot{&bus};
  Recorder a = make("a");
  bus.Regist(1, Act<std::string>(&shot, &OneShot::once));
  bus.Regist(1, Act<std::string>(&a, &Recorder::onText));
  // The first listener leaves during "x", yet the one after it must still get "x". Only that one
  // is left for "y".
  bus.DispatchEvent(1, "x");
  bus.DispatchEvent(1, "y");
  EXPECT_EQ(shot.runs, 1);
  EXPECT_EQ(calls, (Calls{"a:x", "a:y"}));
}

TEST(EventDispatcher, SharedInstanceIsTheGameEvent) {
  // Compares addresses, so an equal but separate dispatcher would fail.
  EXPECT_EQ(&EventDispatcher::GameEvent(), &EventDispatcher::GameWorldEventDispatcher);
}

namespace {

struct Counter {
  // Atomic because the receiver thread counts while the main thread goes on working.
  std::atomic<int> hits{0};
  void hit(const std::string&) { ++hits; }
};

}  // namespace

TEST(EventDispatcher, DispatchOnAnotherThreadOverlapsRegistration) {
  EventDispatcher bus;
  Counter permanent;
  constexpr int kRounds = 20000;
  // Sized once and never resized, since the dispatcher is given the addresses of its elements.
  std::vector<Counter> churn(7);
  bus.Regist(4, Act<std::string>(&permanent, &Counter::hit));

  std::atomic<bool> stop{false};
  std::atomic<int> dispatches{0};
  std::thread receiver([&] {
    while (!stop) {
      bus.DispatchEvent(4, "frame");
      ++dispatches;
    }
  });
  for (int round = 0; round < kRounds; ++round) {
    Counter& c = churn[round % churn.size()];
    bus.Regist(4, Act<std::string>(&c, &Counter::hit));
    // One round in 200 keeps its registration. The same owner comes back every seven rounds, and
    // since removal takes the last equal registration, the kept ones stay in place.
    if (round % 200 != 0) {
      bus.UnRegist(4, Act<std::string>(&c, &Counter::hit));
    }
  }
  // Wait for dispatches that overlap the last registrations.
  const int seen = dispatches;
  // Ten more dispatches than were counted after the loop, so the receiver also runs over the final
  // list before it is stopped.
  while (dispatches < seen + 10) {
    std::this_thread::yield();
  }
  stop = true;
  receiver.join();

  // Only after the join do the two counters stand still. The permanent listener was registered
  // before the thread started, so one hit for each dispatch means that the churn neither skipped
  // nor repeated it.
  EXPECT_EQ(permanent.hits, dispatches.load());

  // Every 200th round left its listener registered: exactly those remain.
  for (Counter& c : churn) {
    c.hits = 0;
  }
  permanent.hits = 0;
  bus.DispatchEvent(4, "last");
  EXPECT_EQ(permanent.hits, 1);
  for (std::size_t i = 0; i < churn.size(); ++i) {
    int kept = 0;
    // Walks the rounds that used this owner: i, i + 7, i + 14 and so on. Owner 0 keeps rounds 0,
    // 1400, up to 19600, which makes 15 registrations and so 15 hits from the single last
    // dispatch.
    for (int round = static_cast<int>(i); round < kRounds;
         round += static_cast<int>(churn.size())) {
      kept += round % 200 == 0 ? 1 : 0;
    }
    EXPECT_EQ(churn[i].hits, kept) << "owner " << i;
  }
}
