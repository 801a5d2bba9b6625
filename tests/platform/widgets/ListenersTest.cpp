/*
 * Runs listener lists, including ones changed by their own listeners. A round runs the listeners
 * present when it began: additions wait for the next round and removals do not cut the current one
 * short.
 */
#include "platform/widgets/Listeners.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using engine::Listeners;

TEST(Listeners, InvokeRunsEveryListenerInOrderWithTheArguments) {
  Listeners<const std::string&, int> listeners;
  std::vector<std::string> calls;
  listeners.add([&](const std::string& s, int n) { calls.push_back("a" + s + std::to_string(n)); });
  listeners.add([&](const std::string& s, int n) { calls.push_back("b" + s + std::to_string(n)); });
  // A null listener is accepted and skipped; the round does not try to call it.
  listeners.add(nullptr);
  listeners.invoke("x", 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"ax1", "bx1"}));
}

TEST(Listeners, ListenerAddedDuringInvokeRunsFromTheNextInvoke) {
  Listeners<> listeners;
  int added = 0;
  listeners.add([&] { listeners.add([&] { ++added; }); });
  listeners.invoke();
  EXPECT_EQ(added, 0);
  // This round also adds a second inner listener, which could raise the count only in a third.
  listeners.invoke();
  EXPECT_EQ(added, 1);
}

TEST(Listeners, RemoveAllDuringInvokeFinishesTheCurrentRoundOnly) {
  Listeners<> listeners;
  int first = 0;
  int second = 0;
  listeners.add([&] {
    ++first;
    listeners.removeAll();
  });
  listeners.add([&] { ++second; });
  listeners.invoke();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(listeners.empty());
  listeners.invoke();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST(Listeners, ListenerMayReplaceTheWholeList) {
  Listeners<int> listeners;
  std::vector<int> seen;
  listeners.add([&](int) {
    // The running listener still uses its captures after removing itself, so the list must keep it
    // alive until it returns.
    listeners.removeAll();
    listeners.add([&](int m) { seen.push_back(m * 10); });
  });
  listeners.invoke(1);
  listeners.invoke(2);
  EXPECT_EQ(seen, (std::vector<int>{20}));
  EXPECT_EQ(listeners.size(), 1u);
}

}  // namespace
