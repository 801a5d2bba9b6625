#pragma once

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

// A listener bound to an owner and one of its member functions, taking up to four arguments
// and returning R. Two listeners are equal when owner and member function are equal, so a
// listener is removed with a freshly built one for the same pair. A default-built listener,
// or one built with a null owner, is absent.
template <class R, class... Args>
class Delegate {
  static_assert(sizeof...(Args) <= 4, "listeners take at most four arguments");

 public:
  Delegate() = default;

  template <class Owner, class Method>
  Delegate(Owner* owner, Method method) {
    static_assert(std::is_member_function_pointer_v<Method>, "bind a member function");
    static_assert(std::is_invocable_r_v<R, Method, Owner*, const Args&...>,
                  "the member function must take these arguments and give this result");
    if (owner != nullptr && method != nullptr) {
      binding_ = std::make_shared<const Bound<Owner, Method>>(owner, method);
    }
  }

  explicit operator bool() const { return binding_ != nullptr; }

  R operator()(const Args&... args) const { return binding_->call(args...); }

  friend bool operator==(const Delegate& a, const Delegate& b) {
    if (a.binding_ == nullptr || b.binding_ == nullptr) {
      return a.binding_ == b.binding_;
    }
    return a.binding_->equals(*b.binding_);
  }

 private:
  struct Binding {
    virtual ~Binding() = default;
    virtual R call(const Args&... args) const = 0;
    virtual bool equals(const Binding& other) const = 0;
  };

  template <class Owner, class Method>
  struct Bound final : Binding {
    Bound(Owner* o, Method m) : owner(o), method(m) {}
    R call(const Args&... args) const override {
      return static_cast<R>(std::invoke(method, owner, args...));
    }
    bool equals(const Binding& other) const override {
      const auto* same = dynamic_cast<const Bound*>(&other);
      return same != nullptr && same->owner == owner && same->method == method;
    }
    Owner* owner;
    Method method;
  };

  std::shared_ptr<const Binding> binding_;
};

// Listeners that return nothing.
template <class... Args>
using Act = Delegate<void, Args...>;

// Listeners that return a T; the result type comes first.
template <class T, class... Args>
using Fn = Delegate<T, Args...>;

// Takes out the last registration equal to the listener; false when there is none.
template <class R, class... Args>
bool removeLastEqual(std::vector<Delegate<R, Args...>>& listeners,
                     const Delegate<R, Args...>& listener) {
  const auto found = std::find(listeners.rbegin(), listeners.rend(), listener);
  if (found == listeners.rend()) {
    return false;
  }
  listeners.erase(std::next(found).base());
  return true;
}
