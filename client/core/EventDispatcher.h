#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Delegate.h"

// An event bus keyed by integer ids. Each id holds listeners of one signature, called in
// registration order on the thread that dispatches. Registration, removal and dispatch may
// overlap on different threads: a dispatch runs over the listeners as they were when it
// began, so a listener may also remove itself while it runs.
class EventDispatcher {
 public:
  // The one shared bus of the world events.
  static EventDispatcher GameWorldEventDispatcher;
  static EventDispatcher& GameEvent() { return GameWorldEventDispatcher; }

  // False, with an error logged, when the id holds listeners of another signature; the
  // entry is then left unchanged. An absent listener is ignored.
  template <class... Args>
  bool Regist(std::int32_t id, const Act<Args...>& listener) {
    return !listener || AddDelegate(id, listener);
  }
  template <class... Args>
  void UnRegist(std::int32_t id, const Act<Args...>& listener) {
    if (listener) {
      RemoveDelegate(id, listener);
    }
  }
  template <class R, class... Args>
  bool RegistFn(std::int32_t id, const Fn<R, Args...>& listener) {
    return !listener || AddDelegate(id, listener);
  }
  template <class R, class... Args>
  void UnRegistFn(std::int32_t id, const Fn<R, Args...>& listener) {
    if (listener) {
      RemoveDelegate(id, listener);
    }
  }

  // Calls the listeners under the id, which must take exactly the argument types given (a
  // string literal counts as std::string). A mismatch or a failing listener is logged with a
  // stack trace and swallowed; the listeners after a failing one are not called.
  template <class... Given>
  void DispatchEvent(std::int32_t id, const Given&... args) {
    dispatch<void, Dispatched<Given>...>(id, args...);
  }

  // As DispatchEvent for value-returning listeners: the last listener's result, or R() when
  // none is registered or the dispatch fails.
  template <class R, class... Given>
  R DispatchEventFn(std::int32_t id, const Given&... args) {
    return dispatch<R, Dispatched<Given>...>(id, args...);
  }

  void ClearEventListener();

  template <class R, class... Args>
  bool AddDelegate(std::int32_t id, const Delegate<R, Args...>& listener) {
    using Typed = Listeners<Delegate<R, Args...>>;
    std::unique_lock lock(mutex_);
    std::shared_ptr<const Combined>& entry = listeners[id];
    if (entry == nullptr) {
      entry = std::make_shared<const Typed>(std::vector{listener});
      return true;
    }
    const auto* typed = dynamic_cast<const Typed*>(entry.get());
    if (typed == nullptr) {
      lock.unlock();
      reportSignatureRefused(id);
      return false;
    }
    auto extended = typed->items;
    extended.push_back(listener);
    entry = std::make_shared<const Typed>(std::move(extended));
    return true;
  }

  // Takes out the last registration equal to the listener. An id without an entry, or a
  // listener not registered, changes nothing; an id whose entry is empty logs an error.
  template <class R, class... Args>
  void RemoveDelegate(std::int32_t id, const Delegate<R, Args...>& listener) {
    using Typed = Listeners<Delegate<R, Args...>>;
    std::unique_lock lock(mutex_);
    const auto found = listeners.find(id);
    if (found == listeners.end()) {
      return;
    }
    std::shared_ptr<const Combined>& entry = found->second;
    if (entry == nullptr) {
      lock.unlock();
      reportMissingKey(id);
      return;
    }
    const auto* typed = dynamic_cast<const Typed*>(entry.get());
    if (typed == nullptr) {
      return;
    }
    auto rest = typed->items;
    if (!removeLastEqual(rest, listener)) {
      return;
    }
    entry = rest.empty() ? nullptr : std::make_shared<const Typed>(std::move(rest));
  }

 private:
  // The listeners of one id; immutable once stored, so a dispatch can run over a snapshot.
  struct Combined {
    virtual ~Combined() = default;
  };
  template <class D>
  struct Listeners final : Combined {
    explicit Listeners(std::vector<D> list) : items(std::move(list)) {}
    std::vector<D> items;
  };

  template <class G>
  using Dispatched =
      std::conditional_t<std::is_array_v<G> || std::is_same_v<std::decay_t<G>, const char*> ||
                             std::is_same_v<std::decay_t<G>, char*>,
                         std::string, G>;

  template <class R, class... Args>
  R dispatch(std::int32_t id, const Args&... args) {
    const std::shared_ptr<const Combined> combined = snapshot(id);
    if (combined == nullptr) {
      return R();
    }
    const auto* typed = dynamic_cast<const Listeners<Delegate<R, Args...>>*>(combined.get());
    if (typed == nullptr) {
      reportFailure("event " + std::to_string(id) +
                    " was dispatched with arguments its listeners do not take");
      return R();
    }
    try {
      if constexpr (std::is_void_v<R>) {
        for (const auto& listener : typed->items) {
          listener(args...);
        }
      } else {
        R result{};
        for (const auto& listener : typed->items) {
          result = listener(args...);
        }
        return result;
      }
    } catch (const std::exception& e) {
      reportFailure(e.what());
    } catch (...) {
      reportFailure("event " + std::to_string(id) + ": a listener failed");
    }
    return R();
  }

  std::shared_ptr<const Combined> snapshot(std::int32_t id) const;
  // Logs the message, then the stack trace, both as errors.
  static void reportFailure(const std::string& message);
  static void reportSignatureRefused(std::int32_t id);
  static void reportMissingKey(std::int32_t id);

  mutable std::mutex mutex_;
  // An entry whose last listener was removed stays, holding nullptr.
  std::map<std::int32_t, std::shared_ptr<const Combined>> listeners;
};
