#include "game/RequestOrder.h"

#include <cassert>

std::optional<RequestOrder::Place> RequestOrder::take(std::string key) {
  const std::size_t shardIndex = std::hash<std::string>{}(key) % kShards;
  Shard& shard = shards_[shardIndex];
  std::lock_guard lock(shard.mutex);
  auto found = shard.lines.find(key);
  if (found == shard.lines.end()) {
    if (shard.spare.empty()) {
      found = shard.lines.emplace(key, Line()).first;
    } else {
      Lines::node_type node = std::move(shard.spare.back());
      shard.spare.pop_back();
      node.key().assign(key);
      found = shard.lines.insert(std::move(node)).position;
    }
  } else if (found->second.size() > waitingLimit_) {
    return std::nullopt;
  }
  // Numbers only tell a shard's places apart, so each shard counts its own.
  found->second.push_back({++shard.next, {}, false});
  return Place{std::move(key), shard.next, shardIndex};
}

void RequestOrder::ready(const Place& place, std::function<void()> start) {
  std::function<void()> now;
  {
    Shard& shard = shards_[place.shard];
    std::lock_guard lock(shard.mutex);
    auto found = shard.lines.find(place.key);
    if (found == shard.lines.end()) {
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
  // An emptied line that no spare slot takes is let go outside the lock.
  Lines::node_type gone;
  {
    Shard& shard = shards_[place.shard];
    std::lock_guard lock(shard.mutex);
    auto found = shard.lines.find(place.key);
    if (found == shard.lines.end()) {
      return;
    }
    Line& line = found->second;
    assert(line.front().number == place.number);
    line.erase(line.begin());
    if (line.empty()) {
      gone = shard.lines.extract(found);
      if (shard.spare.size() < kSpareLines) {
        shard.spare.push_back(std::move(gone));
      }
    } else {
      next = due(line);
    }
  }
  // Outside the lock: the next request may finish at once and leave in turn.
  if (next) {
    next();
  }
}

void RequestOrder::dropAll() {
  std::vector<Lines> dropped;
  for (Shard& shard : shards_) {
    std::lock_guard lock(shard.mutex);
    dropped.emplace_back().swap(shard.lines);
  }
  // Outside the locks: what the waiting requests held may give up places of its own.
}

std::function<void()> RequestOrder::due(Line& line) {
  Entry& first = line.front();
  if (first.started || !first.start) {
    return {};
  }
  first.started = true;
  return std::move(first.start);
}
