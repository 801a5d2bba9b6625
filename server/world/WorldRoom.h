#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "world/cluster/ClusterPlayer.h"

class Message;
class WorldPeers;

// Who is online in the realtime worlds and what each incoming message means for whom: the
// nickname bound on entering, presence lists, the movement relay in the spirit realm and
// departures (from the realm, too, when its player goes back to the main city). Pure bookkeeping
// without sockets; the caller serialises the calls.
//
// A node of a cluster also tells its peers what its players do, and hears what theirs do: their
// players are in its presence lists and their moves and departures reach its connections. A new
// nickname is entered only once the peers granted it (claimed()).
class WorldRoom {
 public:
  using Connection = std::uint64_t;

  // Without peers, the room is the whole world.
  explicit WorldRoom(WorldPeers* peers = nullptr) : peers_(peers) {}

  // One frame for a set of connections, encoded once; or, with presence set and nothing else,
  // news that the presence list has changed, for the caller to send the newest list to every
  // connection when it sees fit (a burst of enterings needs only the last). departure marks a
  // player's leave of a world, which no list made before it may follow.
  struct Outgoing {
    std::vector<Connection> to;
    std::shared_ptr<const std::string> frame;
    bool presence = false;
    bool departure = false;
  };

  void connect(Connection id);
  // The nickname the connection's token belongs to, the only one it may enter or move as.
  void bind(Connection id, const std::string& nickName);
  // What the message causes; an entering under another nickname than the bound one or one held
  // by another connection, a movement naming another player, a leave from a connection that has
  // not entered, or an unknown type cause nothing (logged); so does an entering whose nickname
  // is not UTF-8 or longer than the game allows.
  std::vector<Outgoing> receive(Connection from, const Message& message);
  // A closed connection: its player's departure, announced to the others.
  std::vector<Outgoing> disconnect(Connection id);

  // The peers' answer to an entering: granted, the connection enters if it still may; refused,
  // it does not, and leaves if it had entered under that nickname before (a claim made again
  // after Redis lost it, which another node has taken meanwhile).
  std::vector<Outgoing> claimed(Connection id, const std::string& nickName, const std::string& map,
                                bool granted);
  // What the players of other nodes do.
  std::vector<Outgoing> remoteEntered(const std::string& nickName, const std::string& map);
  std::vector<Outgoing> remoteMoved(const std::string& movement);
  std::vector<Outgoing> remoteLeft(const std::string& nickName);
  // Everyone on the other nodes; those known before and named neither here nor in recent left.
  std::vector<Outgoing> remotePlayers(const std::vector<ClusterPlayer>& present,
                                      const std::set<std::string>& recent);
  // The players of this node who entered a world.
  std::vector<ClusterPlayer> entered() const;

  // The presence list: a JSON array of {"nickName","map"}, in the order players connected, then
  // the other nodes' players by nickname.
  std::string presenceList() const;
  // The presence list as the frame that carries it, to every connection.
  std::shared_ptr<const std::string> presenceFrame() const;
  std::size_t connections() const { return players.size(); }
  // How many players are in the world of this name.
  std::size_t playersIn(const std::string& map) const;

 private:
  struct Player {
    // Empty until the connection's token is accepted.
    std::string bound;
    // Empty until the connection enters a world.
    std::string nickName;
    std::string map;
  };

  std::vector<Outgoing> enter(Connection from, const Message& message);
  // The connection's player enters the world under its nickname.
  std::vector<Outgoing> admit(Connection from, const std::string& nickName, const std::string& map);
  // The realm's players, but one, drop the figure of one who went to another world.
  void farewell(std::optional<Connection> but, const std::string& nickName,
                const std::string& before, const std::string& map,
                std::vector<Outgoing>& out) const;
  std::vector<Outgoing> move(Connection from, const Message& message);
  std::vector<Outgoing> leave(Connection from, const Message& message);
  // Unbinds the connection's player and announces the departure to every other connection.
  std::vector<Outgoing> depart(Connection id);
  // Every connection, but id's when one is named.
  std::vector<Connection> everyoneBut(std::optional<Connection> id) const;
  // The connections whose player is in the spirit realm, but id's when one is named.
  std::vector<Connection> inRealmBut(std::optional<Connection> id) const;

  // Every live connection, in connection order.
  std::map<Connection, Player> players;
  // Bound nicknames and the connection holding each.
  std::unordered_map<std::string, Connection> holders;
  WorldPeers* const peers_;
  // The other nodes' players and their worlds.
  std::map<std::string, std::string> remote_;
};
