#pragma once

#include <chrono>
#include <future>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/Asio.h"
#include "world/cluster/PeerListener.h"
#include "world/cluster/RedisAddress.h"
#include "world/cluster/RedisLink.h"
#include "world/cluster/WorldPeers.h"

// A world node's share of a cluster kept in Redis: one connection for commands, one subscribed
// to the worlds' channels, both on one strand of the node's loop.
//
// Redis holds who is where (one hash, nickname to "NODE MAP") and each node's heartbeat (a key
// that expires unless refreshed). Claims, world changes and leaves are small scripts, so that
// taking a nickname and announcing it happen together, and two nodes that find a node's
// heartbeat gone clean its players up once. Enterings, moves and leaves go out on the channel of
// their world; a node relays its own players' news locally at once and ignores their echo.
//
// While Redis cannot be reached, the node's players go on playing among themselves, new
// nicknames are refused (no node can tell whether another holds them), and on reconnecting the
// node claims its players again and reads everyone else's afresh.
class RedisCluster : public WorldPeers {
 public:
  RedisCluster(boost::asio::io_context& io, RedisAddress address, PeerListener& listener);

  // Connects once the loop runs, and reads who the other nodes hold.
  void open();
  // Waits for open's end; false when it takes longer than patience.
  bool joined(std::chrono::milliseconds patience, std::string& error);
  const std::string& node() const { return node_; }

  void claim(Connection id, const std::string& nickName, const std::string& map) override;
  void entered(const std::string& nickName, const std::string& map) override;
  void moved(const std::string& nickName, const std::string& movement) override;
  void left(const std::string& nickName, const std::string& map) override;

 private:
  void commandsUp();
  void subscriberUp();
  void beat();
  // Claims every player of this node again, as after a restart of Redis.
  void reclaim();
  void ask(Connection id, const std::string& nickName, const std::string& map, bool again);
  void depart(const std::string& nickName, const std::string& map);
  void readEveryone();
  void heard(const std::string& text);

  boost::asio::strand<boost::asio::io_context::executor_type> strand_;
  const RedisAddress address_;
  PeerListener& listener_;
  const std::string node_;
  RedisLink commands_;
  RedisLink subscriber_;
  boost::asio::steady_timer heartbeat_;
  boost::asio::steady_timer settle_;
  // Leaves that could not be sent, sent first when Redis is back.
  std::vector<std::pair<std::string, std::string>> unsentLeaves_;
  // Nicknames heard of while everyone's list is being read, by so many reads.
  std::set<std::string> recent_;
  int reading_ = 0;
  bool beating_ = false;
  bool everyoneRead_ = false;
  std::promise<void> ready_;
  std::future<void> joined_ = ready_.get_future();
};
