#pragma once

#include <cstdint>
#include <string>

// A player as the cluster knows it: on this node with its connection, or on another (id 0).
struct ClusterPlayer {
  std::uint64_t id = 0;
  std::string nickName;
  std::string map;
};
