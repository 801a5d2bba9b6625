#pragma once

#include <optional>
#include <string>

namespace engine {
struct HttpResponse;
}

// What the player is told when a server call brings back nothing usable, in the game's own
// words; each also writes the technical detail to the log.
class CallFailure {
 public:
  // No reply, or an error status: the text for the player; nothing when a reply came with a
  // status below 400.
  static std::optional<std::string> of(const std::string& uri,
                                       const engine::HttpResponse& response);
  // A reply whose body cannot be read as the call's record; detail says where and why.
  static std::string unreadable(const std::string& uri, const std::string& detail);
};
