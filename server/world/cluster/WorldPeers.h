#pragma once

#include <cstdint>
#include <string>

// What a world room tells the other nodes of its cluster. The room calls it with its lock held,
// so each call only queues its work; the answer to a claim comes back through PeerListener.
class WorldPeers {
 public:
  using Connection = std::uint64_t;

  virtual ~WorldPeers() = default;

  // Asks whether the nickname is free on every other node, for the connection to enter map.
  virtual void claim(Connection id, const std::string& nickName, const std::string& map) = 0;
  // A player who already holds the nickname went to map.
  virtual void entered(const std::string& nickName, const std::string& map) = 0;
  virtual void moved(const std::string& nickName, const std::string& movement) = 0;
  // The player left and gives the nickname up.
  virtual void left(const std::string& nickName, const std::string& map) = 0;
};
