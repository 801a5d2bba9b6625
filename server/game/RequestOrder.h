#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

// Lines of requests by key (a player's token, a login's name): the requests of one key run one
// after another in the order they took their places, while those of other keys run beside
// them. A place is taken as soon as a request is received and its key is known, before its body
// is parsed, so that a quickly parsed request cannot overtake one that came before it. A key is
// held only while it has requests; past its limit a line refuses new places.
class RequestOrder {
 public:
  struct Place {
    std::string key;
    std::uint64_t number = 0;
  };

  explicit RequestOrder(std::size_t waitingLimit) : waitingLimit_(waitingLimit) {}

  // The next place in key's line; nothing when the limit already waits behind the first.
  std::optional<Place> take(const std::string& key);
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
  // The start of the line's first request, when it is ready and not yet started.
  static std::function<void()> due(std::deque<Entry>& line);

  const std::size_t waitingLimit_;
  std::mutex mutex_;
  std::uint64_t next_ = 0;
  std::unordered_map<std::string, std::deque<Entry>> lines_;
};
