#pragma once

#include <memory>

namespace engine {

// A non-owning handle to a component that reads as empty once the component is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* target) : target_(target), alive_(target ? target->lifeToken() : std::weak_ptr<void>()) {}

  T* get() const { return alive_.expired() ? nullptr : target_; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  T* target_ = nullptr;
  std::weak_ptr<void> alive_;
};

}  // namespace engine
