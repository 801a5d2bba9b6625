#include "game/RequestOrder.h"

#include <cassert>

std::optional<RequestOrder::Place> RequestOrder::take(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto& line = lines_[key];
  if (line.size() > waitingLimit_) {
    return std::nullopt;
  }
  line.push_back({++next_, {}, false});
  return Place{key, next_};
}

void RequestOrder::ready(const Place& place, std::function<void()> start) {
  std::function<void()> now;
  {
    std::lock_guard lock(mutex_);
    auto found = lines_.find(place.key);
    if (found == lines_.end()) {
      return;
    }
    for (Entry& entry : found->second) {
      if (entry.number == place.number) {
        entry.start = std::move(start);
        now = due(found->second);
        break;
      }
    }
  }
  if (now) {
    now();
  }
}

void RequestOrder::leave(const Place& place) {
  std::function<void()> next;
  {
    std::lock_guard lock(mutex_);
    auto found = lines_.find(place.key);
    if (found == lines_.end()) {
      return;
    }
    assert(found->second.front().number == place.number);
    found->second.pop_front();
    if (found->second.empty()) {
      lines_.erase(found);
    } else {
      next = due(found->second);
    }
  }
  // Outside the lock: the next request may finish at once and leave in turn.
  if (next) {
    next();
  }
}

void RequestOrder::dropAll() {
  std::unordered_map<std::string, std::deque<Entry>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(lines_);
  }
  // Outside the lock: what the waiting requests held may give up places of its own.
}

std::function<void()> RequestOrder::due(std::deque<Entry>& line) {
  Entry& first = line.front();
  if (first.started || !first.start) {
    return {};
  }
  first.started = true;
  return std::move(first.start);
}
