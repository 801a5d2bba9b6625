#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "core/Delegate.h"

// A game-wide event: handlers are called in subscription order, each identified by owner and
// member function. Subscribing and unsubscribing are safe from any thread, and a handler may
// unsubscribe itself or others while the event runs: a raise goes over the handlers as they
// were when it began. A failure thrown by a handler reaches the raiser, and the handlers after
// it are not called.
template <class... Args>
class Event {
 public:
  using Handler = Act<Args...>;

  // An absent handler is ignored; one subscribed twice runs twice.
  void subscribe(const Handler& handler) {
    if (!handler) {
      return;
    }
    std::lock_guard lock(mutex_);
    auto next = handlers_ ? std::make_shared<List>(*handlers_) : std::make_shared<List>();
    next->push_back(handler);
    handlers_ = std::move(next);
  }

  // Takes out the last subscription equal to the handler; one not subscribed changes nothing.
  void unsubscribe(const Handler& handler) {
    std::lock_guard lock(mutex_);
    if (!handlers_) {
      return;
    }
    auto next = std::make_shared<List>(*handlers_);
    if (removeLastEqual(*next, handler)) {
      handlers_ = std::move(next);
    }
  }

  bool hasSubscribers() const {
    std::lock_guard lock(mutex_);
    return handlers_ && !handlers_->empty();
  }

  void raise(const Args&... args) const {
    std::shared_ptr<const List> snapshot;
    {
      std::lock_guard lock(mutex_);
      snapshot = handlers_;
    }
    if (!snapshot) {
      return;
    }
    for (const Handler& handler : *snapshot) {
      handler(args...);
    }
  }

 private:
  using List = std::vector<Handler>;
  mutable std::mutex mutex_;
  std::shared_ptr<const List> handlers_;
};
