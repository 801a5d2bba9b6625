/*
 * Moves actions from any thread to the main thread through two pending lists, one for immediate
 * and one for delayed items. Producers take hostMutex and then one list's mutex; lateUpdate takes
 * only a list's mutex, just long enough to move due items into a private batch. The batch runs
 * with no lock held, so a running action may queue more.
 */
#include "core/Loom.h"

#include <exception>
#include <string>
#include <utility>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

std::mutex Loom::hostMutex;
Loom* Loom::_ins = nullptr;
int Loom::liveHosts = 0;

Loom::~Loom() {
  unregister();
}

bool Loom::isInitialized() {
  std::lock_guard lock(hostMutex);
  return liveHosts > 0;
}

Loom* Loom::ins() {
  // Initialize takes hostMutex itself and the mutex is not recursive, so it has to run before the
  // lock below.
  Initialize();
  std::lock_guard lock(hostMutex);
  return _ins;
}

void Loom::Initialize() {
  if (isInitialized()) {
    return;
  }
  if (!engine::Engine::exists() || !engine::Engine::current().clock().isPlaying()) {
    return;
  }
  engine::GameObject& host = engine::Engine::current().scene().root().createChild("Loom");
  host.addComponent<Loom>();
}

void Loom::QueueOnMainThread(Action action, std::any param, float time) {
  std::lock_guard lock(hostMutex);
  if (_ins == nullptr) {
    engine::Log::error("Loom: no main-thread queue is running; the queued action was dropped");
    return;
  }
  _ins->append(std::move(action), std::move(param), time);
}

void Loom::append(Action action, std::any param, float time) {
  if (time != 0) {
    const float due = engine::Engine::current().clock().time() + time;
    std::lock_guard lock(delayedMutex);
    listDelayedActions.push_back({std::move(action), std::move(param), due});
    delayedPending = true;
  } else {
    std::lock_guard lock(noDelayMutex);
    listNoDelayActions.push_back({std::move(action), std::move(param)});
    // Set under the list's lock, as drain clears it under the same lock, so an item added just
    // after a swap still raises the flag.
    noDelayPending = true;
  }
}

std::unique_ptr<engine::Component> Loom::clone() const {
  return std::make_unique<Loom>();
}

void Loom::awake() {
  std::lock_guard lock(hostMutex);
  _ins = this;
  if (!counted) {
    counted = true;
    ++liveHosts;
  }
}

void Loom::onDisable() {
  std::lock_guard lock(hostMutex);
  // The host stays counted while disabled, so Initialize makes no second one.
  if (_ins == this) {
    _ins = nullptr;
  }
}

void Loom::onDestroy() {
  unregister();
}

void Loom::unregister() {
  std::lock_guard lock(hostMutex);
  if (_ins == this) {
    _ins = nullptr;
  }
  // Reached from both onDestroy and the destructor; the flag lets only the first call lower the
  // count.
  if (counted) {
    counted = false;
    --liveHosts;
  }
}

void Loom::lateUpdate() {
  drain();
}

// One failing action must not cost the actions queued after it their turn.
void Loom::runGuarded(const Action& action, const std::any& param) {
  try {
    action(param);
  } catch (const std::exception& failure) {
    engine::Log::error(std::string("A queued main-thread action failed: ") + failure.what());
  } catch (...) {
    engine::Log::error("A queued main-thread action failed.");
  }
}

void Loom::drain() {
  if (noDelayPending) {
    {
      std::lock_guard lock(noDelayMutex);
      currentActions.clear();
      currentActions.swap(listNoDelayActions);
      noDelayPending = false;
    }
    for (const NoDelayedQueueItem& item : currentActions) {
      runGuarded(item.action, item.param);
    }
  }
  if (delayedPending) {
    const float now = engine::Engine::current().clock().time();
    {
      std::lock_guard lock(delayedMutex);
      currentDelayed.clear();
      std::size_t kept = 0;
      // Compacts in place, keeping queue order: with due times 5, 9, 6 at now 6, the first and
      // third move to the batch, 9 slides to index 0 and the list shrinks to 1.
      for (std::size_t i = 0; i < listDelayedActions.size(); ++i) {
        if (listDelayedActions[i].time <= now) {
          currentDelayed.push_back(std::move(listDelayedActions[i]));
        } else {
          if (kept != i) {
            listDelayedActions[kept] = std::move(listDelayedActions[i]);
          }
          ++kept;
        }
      }
      listDelayedActions.resize(kept);
      delayedPending = kept > 0;
    }
    for (const DelayedQueueItem& item : currentDelayed) {
      runGuarded(item.action, item.param);
    }
  }
}
