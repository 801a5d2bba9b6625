/*
 * Runs a component's hooks in lifecycle order and keeps the flags that decide which may run. Each
 * run method checks the flags, changes them before calling the hook, and goes through guarded, so
 * a hook that throws is logged and not retried as if it had never run. The default frame hooks
 * record that they are empty and tell the scene.
 */
#include "platform/Component.h"

#include <exception>

#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace engine {

Component::Component() : alive_(std::make_shared<int>(0)) {}

// Copies nothing from the base: the clone has no object, fresh lifecycle flags and a life token of
// its own. Only the derived class's members carry over.
Component::Component(const Component&) : Component() {}

Component::~Component() = default;

bool Component::isActiveAndEnabled() const {
  return object_ != nullptr && object_->activeInHierarchy() && !destroyed_;
}

void Component::configure(LayoutFields&) {}

void Component::remapReferences(const ObjectMap&) {}

// An override must not call this default, or its hook is marked as empty.
void Component::update() {
  noteEmpty(kUpdateHook);
}

void Component::fixedUpdate() {
  noteEmpty(kFixedUpdateHook);
}

void Component::lateUpdate() {
  noteEmpty(kLateUpdateHook);
}

// The scene's walks leave the hook out from their next list on.
void Component::noteEmpty(FrameHook hook) {
  // Each hook is noted once, so the scene is told of a change only the first time.
  if ((emptyHooks_ & hook) != 0) {
    return;
  }
  emptyHooks_ |= hook;
  if (object_ != nullptr && object_->scene() != nullptr) {
    object_->scene()->hooksChanged();
  }
}

template <class Hook>
void Component::guarded(const char* hookName, Hook&& hook) {
  try {
    hook();
  } catch (const std::exception& e) {
    Log::error(std::string(hookName) + " failed on " + (object_ ? object_->path() : "?") + ": " +
               e.what());
  } catch (...) {
    Log::error(std::string(hookName) + " failed on " + (object_ ? object_->path() : "?"));
  }
}

void Component::runAwake() {
  if (awoken_ || destroyed_) {
    return;
  }
  awoken_ = true;
  guarded("awake", [this] { awake(); });
}

void Component::runEnable() {
  if (enabled_ || destroyed_) {
    return;
  }
  enabled_ = true;
  guarded("onEnable", [this] { onEnable(); });
}

void Component::runDisable() {
  if (!enabled_) {
    return;
  }
  enabled_ = false;
  guarded("onDisable", [this] { onDisable(); });
}

// Start is put off until the first fixed update or update that finds the component enabled.
void Component::ensureStarted() {
  if (!started_) {
    started_ = true;
    guarded("start", [this] { start(); });
  }
}

// Start may deactivate the object; then the frame's hook must not run on it.
void Component::runFixedUpdate() {
  if (!enabled_) {
    return;
  }
  ensureStarted();
  if (enabled_) {
    guarded("fixedUpdate", [this] { fixedUpdate(); });
  }
}

void Component::runUpdate() {
  if (!enabled_) {
    return;
  }
  ensureStarted();
  if (enabled_) {
    guarded("update", [this] { update(); });
  }
}

void Component::runLateUpdate() {
  // Does not start the component: one enabled after the frame's updates waits for a later frame.
  if (enabled_ && started_) {
    guarded("lateUpdate", [this] { lateUpdate(); });
  }
}

void Component::runPointerClick() {
  if (enabled_) {
    guarded("onPointerClick", [this] { onPointerClick(); });
  }
}

void Component::runApplicationPause(bool paused) {
  if (enabled_) {
    guarded("onApplicationPause", [this, paused] { onApplicationPause(paused); });
  }
}

void Component::runApplicationQuit() {
  if (enabled_) {
    guarded("onApplicationQuit", [this] { onApplicationQuit(); });
  }
}

// Disables first, so onDisable comes before onDestroy. A component that never awoke gets no
// onDestroy.
void Component::runDestroy() {
  if (destroyed_) {
    return;
  }
  runDisable();
  destroyed_ = true;
  if (awoken_) {
    guarded("onDestroy", [this] { onDestroy(); });
  }
}

}  // namespace engine
