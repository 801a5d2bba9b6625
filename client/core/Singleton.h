#pragma once

#include <string>
#include <string_view>

#include "platform/Component.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Scene.h"

// Base of every service and page controller that exists once. A concrete class derives
// through engine::Cloneable so that layouts can copy it:
//   class tooltip : public engine::Cloneable<tooltip, Singleton<tooltip>> { ... };
// Main thread only, except reading an instance that is already registered.
template <class T>
class Singleton : public engine::Component {
 public:
  // Finds or creates the one live T: the registered one, else the first active T in the scene,
  // else a new object named after T under the scene root.
  static T& Instance() {
    if (T* registered = instance.get()) {
      return *registered;
    }
    engine::Scene& scene = engine::Engine::current().scene();
    if (T* found = scene.findFirstActive<T>()) {
      instance = found;
      return *found;
    }
    engine::GameObject& host = scene.root().createChild(std::string(typeName()));
    T& created = host.template addComponent<T>();
    instance = &created;
    return created;
  }

  // T's name without namespaces, as the compiler spells it ("tooltip", "广告").
  static constexpr std::string_view typeName() {
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr std::string_view marker = "T = ";
    constexpr auto begin = signature.find(marker) + marker.size();
    constexpr auto end = signature.find_first_of(";]", begin);
    constexpr std::string_view qualified = signature.substr(begin, end - begin);
    constexpr auto scope = qualified.rfind("::");
    return scope == std::string_view::npos ? qualified : qualified.substr(scope + 2);
  }

 protected:
  // A second T destroys its own object; the first registers. Classes that override this are
  // registered by Instance alone.
  void awake() override {
    if (instance) {
      gameObject()->destroy();
      return;
    }
    instance = static_cast<T*>(this);
  }

 private:
  // Reads as absent once the registered component has been destroyed with its object.
  static inline engine::Ref<T> instance;
};
