#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// Lines of requests by key (a player's token, a login's name): the requests of one key run one
// after another in the order they took their places, while those of other keys run beside
// them. A place is taken as soon as a request is received and its key is known, before its body
// is parsed, so that a quickly parsed request cannot overtake one that came before it. A key is
// held only while it has requests; past its limit a line refuses new places.
//
// The lines are spread over shards by key, each with its own lock, so that the I/O threads
// seldom wait for one another; an emptied line's node is kept for the next key of its shard, so
// that a request takes its place without allocating.
class RequestOrder {
 public:
  struct Place {
    std::string key;
    std::uint64_t number = 0;
    std::size_t shard = 0;
  };

  explicit RequestOrder(std::size_t waitingLimit) : waitingLimit_(waitingLimit) {}

  // The next place in key's line; nothing when the limit already waits behind the first.
  std::optional<Place> take(std::string key);
  // The request at place is ready: start runs now when it is first in its line, else as soon
  // as those before it have left.
  void ready(const Place& place, std::function<void()> start);
  // The request at place, the first of its line, is done: the next one may start.
  void leave(const Place& place);
  // Drops every line with the requests waiting in it, for a server that has stopped; what is
  // done afterwards with a place taken before does nothing.
  void dropAll();

 private:
  struct Entry {
    std::uint64_t number = 0;
    std::function<void()> start;  // empty until the request is ready
    bool started = false;
  };
  // Oldest first; a line is short (at most the waiting limit and the one running).
  using Line = std::vector<Entry>;
  using Lines = std::unordered_map<std::string, Line>;
  struct Shard {
    std::mutex mutex;
    std::uint64_t next = 0;
    Lines lines;
    std::vector<Lines::node_type> spare;  // emptied lines, kept for reuse
  };
  static constexpr std::size_t kShards = 16;
  // Emptied lines kept per shard: enough for the keys that come and go at once.
  static constexpr std::size_t kSpareLines = 64;

  // The start of the line's first request, when it is ready and not yet started.
  static std::function<void()> due(Line& line);

  const std::size_t waitingLimit_;
  std::array<Shard, kShards> shards_;
};
