#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Checks the condition, calling wait between checks (a short sleep unless told otherwise),
// until it holds; false when it does not within the limit (five seconds unless told otherwise).
inline bool eventually(
    const std::function<bool()>& condition,
    const std::function<void()>& wait =
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); },
    std::chrono::steady_clock::duration limit = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    wait();
  }
  return true;
}
