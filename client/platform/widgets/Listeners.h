#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

// A widget's list of callbacks. invoke() runs a snapshot of the list, so a listener may add
// or remove listeners while it runs; the change takes effect from the next invoke.
template <class... Args>
class Listeners {
 public:
  using Listener = std::function<void(Args...)>;

  void add(Listener listener) {
    if (listener) {
      listeners_.push_back(std::move(listener));
    }
  }
  void removeAll() { listeners_.clear(); }
  bool empty() const { return listeners_.empty(); }
  std::size_t size() const { return listeners_.size(); }

  void invoke(Args... args) const {
    const std::vector<Listener> snapshot = listeners_;
    for (const Listener& listener : snapshot) {
      listener(args...);
    }
  }

 private:
  std::vector<Listener> listeners_;
};

}  // namespace engine
