#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "world/cluster/ClusterPlayer.h"

// What the cluster tells a node: answers to its claims, and what the players of other nodes do.
// Called from the cluster's strand; the node takes its own lock.
class PeerListener {
 public:
  using Connection = std::uint64_t;

  virtual ~PeerListener() = default;

  // Whether the connection may enter map under the nickname; refused when another node holds
  // it.
  virtual void claimed(Connection id, const std::string& nickName, const std::string& map,
                       bool granted) = 0;
  virtual void remoteEntered(const std::string& nickName, const std::string& map) = 0;
  virtual void remoteMoved(const std::string& movement) = 0;
  virtual void remoteLeft(const std::string& nickName) = 0;
  // Everyone the other nodes hold: those known before and named neither here nor in recent
  // (news that arrived while the list was read) are gone.
  virtual void remotePlayers(const std::vector<ClusterPlayer>& players,
                             const std::set<std::string>& recent) = 0;
  // The players who entered a world on this node, to claim again when Redis lost them.
  virtual std::vector<ClusterPlayer> localPlayers() = 0;
};
