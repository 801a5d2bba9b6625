#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace engine {

class GameObject;
class LayoutFields;

// Maps each object of a copied template subtree to its copy.
using ObjectMap = std::map<const GameObject*, GameObject*>;

// A behaviour attached to a scene object. The engine drives the lifecycle through the
// non-virtual run* methods, which call the protected hooks; a component overrides only the
// hooks it needs. A failure thrown by a hook is logged with the object's path and swallowed,
// so one faulty component never stops the frame.
class Component {
 public:
  Component();
  Component(const Component& other);
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  GameObject* gameObject() const { return object_; }
  // True while the component's object is active in the hierarchy.
  bool isActiveAndEnabled() const;
  bool isAwake() const { return awoken_; }

  // A fresh copy of this component's settings, for instantiate.
  virtual std::unique_ptr<Component> clone() const = 0;
  // Reads this component's settings from a layout; by default a component takes none.
  virtual void configure(LayoutFields& fields);
  // After instantiate: points references into the template subtree at the copies.
  virtual void remapReferences(const ObjectMap& copies);
  // True for components that take pointer clicks (buttons, toggles, inputs).
  virtual bool interactive() const { return false; }
  // True for components whose object a tap lands on: the controls, and whatever stops a tap
  // from reaching what lies beneath it (a dialog's backdrop).
  virtual bool hitTarget() const { return interactive(); }

  std::weak_ptr<void> lifeToken() const { return alive_; }

  // The frame hooks a walk may leave out for a component that keeps them empty.
  enum FrameHook : std::uint8_t {
    kFixedUpdateHook = 1,
    kUpdateHook = 2,
    kLateUpdateHook = 4,
  };
  // True when running the hook can do nothing: the class keeps it empty, as its first run
  // found; that run came after the component's start.
  bool skips(FrameHook hook) const { return (emptyHooks_ & hook) != 0; }

  void runAwake();
  void runEnable();
  void runDisable();
  void runFixedUpdate();
  void runUpdate();
  void runLateUpdate();
  void runPointerClick();
  void runApplicationPause(bool paused);
  void runApplicationQuit();
  void runDestroy();

 protected:
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void start() {}
  // The frame hooks do nothing unless overridden; the defaults note that they ran.
  virtual void update();
  virtual void fixedUpdate();
  // After every update of the frame; the main-thread queue drains here.
  virtual void lateUpdate();
  virtual void onPointerClick() {}
  virtual void onApplicationPause(bool /*paused*/) {}
  virtual void onApplicationQuit() {}
  virtual void onDestroy() {}

 private:
  friend class GameObject;
  template <class Hook>
  void guarded(const char* hookName, Hook&& hook);
  void ensureStarted();
  void noteEmpty(FrameHook hook);

  GameObject* object_ = nullptr;
  bool awoken_ = false;
  bool enabled_ = false;
  bool started_ = false;
  bool destroyed_ = false;
  std::uint8_t emptyHooks_ = 0;
  std::shared_ptr<int> alive_;
};

}  // namespace engine

// Every component needs Cloneable, so it comes with the component.
#include "platform/Cloneable.h"
