#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/EventDispatcher.h"
#include "realtime/PersonInfo.h"
#include "realtime/SocketClient.h"
#include "realtime/WorldEvent.h"
#include "realtime/positionEntity.h"

// Records the world events raised on the shared bus while it lives, from any thread, and
// stands in for the realm controller's roster and movement table.
class WorldEvents : public SocketClient::Realm {
 public:
  struct Placed {
    std::string id;
    float x = 0;
    float y = 0;
    friend bool operator==(const Placed&, const Placed&) = default;
  };

  WorldEvents() {
    EventDispatcher& bus = EventDispatcher::GameWorldEventDispatcher;
    bus.Regist(WorldEvent::unknownPlayer, Act<std::string>(this, &WorldEvents::reserved));
    bus.Regist(WorldEvent::firstMovement,
               Act<std::string, float, float>(this, &WorldEvents::placed));
    bus.Regist(WorldEvent::left, Act<std::string>(this, &WorldEvents::left));
    bus.Regist(WorldEvent::presenceList, Act<std::vector<PersonInfo>>(this, &WorldEvents::listed));
    SocketClient::setRealm(this);
  }
  ~WorldEvents() override {
    SocketClient::setRealm(nullptr);
    EventDispatcher& bus = EventDispatcher::GameWorldEventDispatcher;
    bus.UnRegist(WorldEvent::unknownPlayer, Act<std::string>(this, &WorldEvents::reserved));
    bus.UnRegist(WorldEvent::firstMovement,
                 Act<std::string, float, float>(this, &WorldEvents::placed));
    bus.UnRegist(WorldEvent::left, Act<std::string>(this, &WorldEvents::left));
    bus.UnRegist(WorldEvent::presenceList,
                 Act<std::vector<PersonInfo>>(this, &WorldEvents::listed));
  }
  WorldEvents(const WorldEvents&) = delete;
  WorldEvents& operator=(const WorldEvents&) = delete;

  // The events in the order raised, each its id then its arguments: "0 a", "2 b 1 2", "3 b",
  // "4 a@灵界 b@主城".
  std::vector<std::string> order() const {
    std::lock_guard lock(mutex_);
    return order_;
  }
  std::vector<std::vector<PersonInfo>> lists() const {
    std::lock_guard lock(mutex_);
    return lists_;
  }
  std::map<std::string, positionEntity> movements() const {
    std::lock_guard lock(mutex_);
    return movements_;
  }
  // Every movement stored, in order, as "id target-x target-y".
  std::vector<std::string> stored() const {
    std::lock_guard lock(mutex_);
    return stored_;
  }
  void addToRoster(const std::string& id) {
    std::lock_guard lock(mutex_);
    roster_.insert(id);
  }

  // Waits until the recorded order satisfies done; false when it does not within the wait.
  bool waitUntil(const std::function<bool(const std::vector<std::string>&)>& done,
                 std::chrono::milliseconds wait = std::chrono::milliseconds(5000)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, wait, [&] { return done(order_); });
  }
  // Waits until the event has been recorded count times.
  bool waitFor(const std::string& event, int count = 1) const {
    return waitUntil([&](const std::vector<std::string>& order) {
      return std::count(order.begin(), order.end(), event) >= count;
    });
  }

  // Runs while a listener of a first movement is called, on the receive thread; the listener
  // returns when it does.
  std::function<void()> whilePlacing;

  bool hasPlayer(const std::string& id) const override {
    std::lock_guard lock(mutex_);
    return roster_.contains(id);
  }
  bool storeMovement(const std::string& id, const positionEntity& movement) override {
    std::lock_guard lock(mutex_);
    stored_.push_back(id + " " + number(movement.TargetX) + " " + number(movement.TargetY));
    return movements_.insert_or_assign(id, movement).second;
  }

 private:
  static std::string number(float value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') {
      text.pop_back();
    }
    return text;
  }

  // The start of an event's record: its id and a space.
  static std::string event(std::int32_t id) { return std::to_string(id) + " "; }
  void record(std::string event) {
    {
      std::lock_guard lock(mutex_);
      order_.push_back(std::move(event));
    }
    changed_.notify_all();
  }
  void reserved(const std::string& id) {
    {
      std::lock_guard lock(mutex_);
      roster_.insert(id);
    }
    record(event(WorldEvent::unknownPlayer) + id);
  }
  void placed(const std::string& id, float x, float y) {
    record(event(WorldEvent::firstMovement) + id + " " + number(x) + " " + number(y));
    if (whilePlacing) {
      whilePlacing();
    }
  }
  void left(const std::string& id) { record(event(WorldEvent::left) + id); }
  void listed(const std::vector<PersonInfo>& list) {
    std::string text = std::to_string(WorldEvent::presenceList);
    for (const PersonInfo& person : list) {
      text += " " + person.nickName + "@" + person.map;
    }
    {
      std::lock_guard lock(mutex_);
      lists_.push_back(list);
    }
    record(text);
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> order_;
  std::vector<std::vector<PersonInfo>> lists_;
  std::set<std::string> roster_;
  std::map<std::string, positionEntity> movements_;
  std::vector<std::string> stored_;
};
