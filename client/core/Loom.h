#pragma once

#include <any>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Component.h"

// The main-thread queue: any thread hands it an action and an argument, and the host
// component runs the action on the main thread at its next frame, or once a delay of game
// time has passed. The host is created on the main thread, by Initialize or ins() or by
// being placed in the scene; while no host is registered a queued action is logged and
// dropped.
class Loom : public engine::Component {
 public:
  using Action = std::function<void(const std::any& param)>;

  struct NoDelayedQueueItem {
    Action action;
    std::any param;
  };

  struct DelayedQueueItem {
    Action action;
    std::any param;
    // Game time in seconds at or after which the action is due.
    float time = 0;
  };

  Loom() = default;
  ~Loom() override;

  // True while a host that has registered or been created still exists, disabled or not.
  static bool isInitialized();
  // Main thread only: runs Initialize, then returns the registered host or nullptr.
  static Loom* ins();
  // Main thread only: creates the host object "Loom" under the scene root, once, while the
  // game is running.
  static void Initialize();
  // Any thread. A delay of 0 runs the action at the next drain; any other delay at the first
  // drain at which that much game time has passed (a negative one at the next drain, after
  // the immediate actions).
  static void QueueOnMainThread(Action action, std::any param, float time = 0);

  std::unique_ptr<engine::Component> clone() const override;

 protected:
  void awake() override;
  void onDisable() override;
  void lateUpdate() override;
  void onDestroy() override;

 private:
  void append(Action action, std::any param, float time);
  void drain();
  static void runGuarded(const Action& action, const std::any& param);
  void unregister();

  // Guards _ins and the host count; producers hold it while they append, so a host cannot
  // go away under them.
  static std::mutex hostMutex;
  static Loom* _ins;
  static int liveHosts;

  std::mutex noDelayMutex;
  std::mutex delayedMutex;
  // Whether the pending list holds items, readable without its lock.
  std::atomic<bool> noDelayPending{false};
  std::atomic<bool> delayedPending{false};
  std::vector<NoDelayedQueueItem> listNoDelayActions;
  std::vector<DelayedQueueItem> listDelayedActions;
  // Main thread only: the batch being run.
  std::vector<NoDelayedQueueItem> currentActions;
  std::vector<DelayedQueueItem> currentDelayed;
  bool counted = false;
};
