/*
 * Turns each client message and each piece of news from other nodes into a list of frames to send,
 * and keeps the tables this needs. A local entering passes through enter(), waits for claimed()
 * when there are peers, and ends in admit(); leaving and disconnecting both end in depart(). Local
 * players sit in players, with holders as the index by nickname, and the two have to change
 * together. Players of other nodes sit in remote_, which the remote calls alone change.
 */
#include "world/WorldRoom.h"

#include <string_view>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "Message.pb.h"
#include "protocol/WorldFraming.h"
#include "protocol/mapEnum.h"
#include "protocol/msgTypEnum.h"
#include "text/NickName.h"
#include "text/Utf8.h"
#include "world/cluster/WorldPeers.h"

namespace {

// The encoded frame is shared and constant, so many receivers can queue it without encoding it
// again.
std::shared_ptr<const std::string> frameOf(msgTypEnum type, const std::string& map,
                                           const std::string& payload) {
  Message message;
  message.set_msgtype(static_cast<std::int32_t>(type));
  message.set_map(map);
  message.set_msg(payload);
  return std::make_shared<const std::string>(WorldFraming::Encode(message));
}

}  // namespace

void WorldRoom::connect(Connection id) {
  // The new entry has an empty bound nickname, and enter() refuses empty nicknames, so nothing can
  // be entered before bind().
  players.try_emplace(id);
}

void WorldRoom::bind(Connection id, const std::string& nickName) {
  if (const auto found = players.find(id); found != players.end()) {
    found->second.bound = nickName;
  }
}

std::vector<WorldRoom::Outgoing> WorldRoom::receive(Connection from, const Message& message) {
  // The handlers below use players[from], which would create an entry for an unknown connection.
  if (!players.contains(from)) {
    return {};
  }
  switch (static_cast<msgTypEnum>(message.msgtype())) {
    case msgTypEnum::login:
      return enter(from, message);
    case msgTypEnum::move:
      return move(from, message);
    case msgTypEnum::update:
      return leave(from, message);
    default:
      spdlog::info("connection {}: message of type {} ignored", from, message.msgtype());
      return {};
  }
}

std::vector<WorldRoom::Outgoing> WorldRoom::enter(Connection from, const Message& message) {
  const std::string& nickName = message.msg();
  const std::string& map = message.map();
  // The presence list is JSON, which carries nothing but well-formed UTF-8.
  const auto points = Utf8::decode(nickName);
  // The length is counted in decoded points, not in bytes, so a name in a multi-byte script is not
  // cut short by its encoding.
  if (nickName.empty() || !points || points->size() > NickName::kMaxLength || !mapOf(map)) {
    spdlog::error("connection {}: entering refused, nickname \"{:.64}\" ({} bytes) world \"{}\"",
                  from, nickName, nickName.size(), map);
    return {};
  }
  if (nickName != players[from].bound) {
    spdlog::error("connection {}: entering as \"{}\" refused, its token is {}'s", from, nickName,
                  players[from].bound);
    return {};
  }
  // A nickname held by this same connection passes, which is how a player changes worlds.
  if (const auto held = holders.find(nickName); held != holders.end() && held->second != from) {
    spdlog::error("connection {}: nickname \"{}\" is held by connection {}, entering refused", from,
                  nickName, held->second);
    return {};
  }
  if (peers_ != nullptr) {
    // A nickname new to this connection has to be claimed first: nothing changes here until
    // claimed() brings the answer. A change of world under the nickname already entered needs no
    // claim, and the peers are just told.
    if (players[from].nickName != nickName) {
      peers_->claim(from, nickName, map);
      return {};
    }
    peers_->entered(nickName, map);
  }
  return admit(from, nickName, map);
}

std::vector<WorldRoom::Outgoing> WorldRoom::claimed(Connection id, const std::string& nickName,
                                                    const std::string& map, bool granted) {
  const auto found = players.find(id);
  const auto held = holders.find(nickName);
  const bool free = held == holders.end() || held->second == id;
  // The answer comes after enter() has returned, so the connection, its bound nickname and the
  // holder are all checked again.
  if (granted && found != players.end() && found->second.bound == nickName && free) {
    return admit(id, nickName, map);
  }
  if (!granted) {
    spdlog::error("connection {}: nickname \"{}\" is held on another node, entering refused", id,
                  nickName);
    return found != players.end() && found->second.nickName == nickName ? depart(id)
                                                                        : std::vector<Outgoing>{};
  }
  // Granted to a connection that closed or whose nickname another connection took meanwhile.
  if (held == holders.end()) {
    peers_->left(nickName, map);
  }
  return {};
}

std::vector<WorldRoom::Outgoing> WorldRoom::admit(Connection from, const std::string& nickName,
                                                  const std::string& map) {
  Player& player = players[from];
  std::vector<Outgoing> out;
  // Has to run before player.map changes, since it compares the old world with the new one.
  farewell(from, player.nickName, player.map, map, out);
  if (player.nickName != nickName) {
    // On a first entering the old nickname is empty and this erases nothing.
    holders.erase(player.nickName);
    holders[nickName] = from;
    player.nickName = nickName;
  }
  player.map = map;
  spdlog::info("connection {}: {} entered {}", from, nickName, map);
  out.push_back({{}, nullptr, true});
  return out;
}

void WorldRoom::farewell(std::optional<Connection> but, const std::string& nickName,
                         const std::string& before, const std::string& map,
                         std::vector<Outgoing>& out) const {
  // Only a move out of 灵界 gives a notice: 灵界 to 主城 does, while 主城 to 灵界, 灵界 to 灵界 and a first
  // entering, where before is empty, do not.
  if (before != mapName(mapEnum::灵界) || map == mapName(mapEnum::灵界)) {
    return;
  }
  Outgoing notice{inRealmBut(but), frameOf(msgTypEnum::update, mapName(mapEnum::灵界), nickName),
                  false, true};
  if (!notice.to.empty()) {
    out.push_back(std::move(notice));
  }
}

std::vector<WorldRoom::Outgoing> WorldRoom::move(Connection from, const Message& message) {
  const Player& sender = players[from];
  const std::string& text = message.msg();
  // The nickname is the text before the first comma: "Mo,3,4" gives "Mo". Without a comma, find()
  // returns npos and the whole text is compared.
  const std::string id = text.substr(0, text.find(','));
  if (sender.nickName.empty() || id != sender.nickName) {
    spdlog::error("connection {}: movement for \"{:.64}\" ({} bytes) from \"{}\" dropped", from, id,
                  id.size(), sender.nickName);
    return {};
  }
  // Told before the check for local receivers, because other nodes may have players in the realm
  // when this one has no one else there.
  if (peers_ != nullptr) {
    peers_->moved(sender.nickName, text);
  }
  Outgoing relay{inRealmBut(from), nullptr};
  if (relay.to.empty()) {
    return {};
  }
  relay.frame = std::make_shared<const std::string>(WorldFraming::Encode(message));
  return {std::move(relay)};
}

std::vector<WorldRoom::Outgoing> WorldRoom::leave(Connection from, const Message& message) {
  const Player& sender = players[from];
  if (sender.nickName.empty() || message.msg() != sender.nickName) {
    spdlog::error("connection {}: leave for \"{}\" from \"{}\" dropped", from, message.msg(),
                  sender.nickName);
    return {};
  }
  // The connection stays known and bound, so it may enter again later.
  return depart(from);
}

std::vector<WorldRoom::Outgoing> WorldRoom::disconnect(Connection id) {
  // depart() looks the player up, so the entry can be erased only afterwards.
  std::vector<Outgoing> out = depart(id);
  players.erase(id);
  return out;
}

std::vector<WorldRoom::Outgoing> WorldRoom::depart(Connection id) {
  const auto found = players.find(id);
  if (found == players.end() || found->second.nickName.empty()) {
    return {};
  }
  Player& player = found->second;
  spdlog::info("connection {}: {} left {}", id, player.nickName, player.map);
  // The notice, the call to the peers and the erase from holders all read the nickname or map, so
  // they come before both are cleared. It goes to every other connection, whatever its world.
  Outgoing notice{everyoneBut(id), frameOf(msgTypEnum::update, player.map, player.nickName), false,
                  true};
  if (peers_ != nullptr) {
    peers_->left(player.nickName, player.map);
  }
  holders.erase(player.nickName);
  player.nickName.clear();
  player.map.clear();
  if (notice.to.empty()) {
    return {};
  }
  return {std::move(notice)};
}

std::vector<WorldRoom::Outgoing> WorldRoom::remoteEntered(const std::string& nickName,
                                                          const std::string& map) {
  std::vector<Outgoing> out;
  // A nickname not seen before gets an empty world here, for which farewell() announces nothing.
  std::string& known = remote_[nickName];
  farewell(std::nullopt, nickName, known, map, out);
  known = map;
  out.push_back({{}, nullptr, true});
  return out;
}

std::vector<WorldRoom::Outgoing> WorldRoom::remoteMoved(const std::string& movement) {
  // The mover has no connection on this node, so no one is left out.
  Outgoing relay{inRealmBut(std::nullopt), nullptr};
  if (relay.to.empty()) {
    return {};
  }
  relay.frame = frameOf(msgTypEnum::move, mapName(mapEnum::灵界), movement);
  return {std::move(relay)};
}

std::vector<WorldRoom::Outgoing> WorldRoom::remoteLeft(const std::string& nickName) {
  const auto found = remote_.find(nickName);
  // An unknown nickname causes nothing, so a departure reported twice is announced once.
  if (found == remote_.end()) {
    return {};
  }
  Outgoing notice{everyoneBut(std::nullopt), frameOf(msgTypEnum::update, found->second, nickName),
                  false, true};
  remote_.erase(found);
  if (notice.to.empty()) {
    return {};
  }
  return {std::move(notice)};
}

// Brings remote_ in line with a full list. If remote_ holds A, B and C, present names A and recent
// names B, then only C is announced as gone; B keeps the world known before.
std::vector<WorldRoom::Outgoing> WorldRoom::remotePlayers(const std::vector<ClusterPlayer>& present,
                                                          const std::set<std::string>& recent) {
  std::set<std::string> named = recent;
  std::vector<Outgoing> out;
  for (const ClusterPlayer& player : present) {
    named.insert(player.nickName);
    std::string& known = remote_[player.nickName];
    farewell(std::nullopt, player.nickName, known, player.map, out);
    known = player.map;
  }
  // Collected first, because remoteLeft() erases from remote_ and would invalidate the iterator of
  // a loop over it.
  std::vector<std::string> gone;
  for (const auto& [nickName, map] : remote_) {
    if (!named.contains(nickName)) {
      gone.push_back(nickName);
    }
  }
  for (const std::string& nickName : gone) {
    for (Outgoing& notice : remoteLeft(nickName)) {
      out.push_back(std::move(notice));
    }
  }
  out.push_back({{}, nullptr, true});
  return out;
}

std::vector<ClusterPlayer> WorldRoom::entered() const {
  std::vector<ClusterPlayer> list;
  for (const auto& [id, player] : players) {
    if (!player.nickName.empty()) {
      list.push_back({id, player.nickName, player.map});
    }
  }
  return list;
}

std::vector<WorldRoom::Connection> WorldRoom::everyoneBut(std::optional<Connection> id) const {
  std::vector<Connection> to;
  for (const auto& [other, player] : players) {
    // An empty optional differs from every id, so std::nullopt leaves nobody out.
    if (other != id) {
      to.push_back(other);
    }
  }
  return to;
}

std::vector<WorldRoom::Connection> WorldRoom::inRealmBut(std::optional<Connection> id) const {
  std::vector<Connection> to;
  for (const auto& [other, player] : players) {
    if (other != id && player.map == mapName(mapEnum::灵界)) {
      to.push_back(other);
    }
  }
  return to;
}

std::shared_ptr<const std::string> WorldRoom::presenceFrame() const {
  // The frame's own map stays empty, since each entry of the list names its world.
  return frameOf(msgTypEnum::login, "", presenceList());
}

std::string WorldRoom::presenceList() const {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [id, player] : players) {
    if (!player.nickName.empty()) {
      list.push_back({{"nickName", player.nickName}, {"map", player.map}});
    }
  }
  for (const auto& [nickName, map] : remote_) {
    // A nickname held on this node hides a remote entry of the same name, so the list does not
    // show that player twice.
    if (!holders.contains(nickName)) {
      list.push_back({{"nickName", nickName}, {"map", map}});
    }
  }
  return list.dump();
}

std::size_t WorldRoom::playersIn(const std::string& map) const {
  std::size_t count = 0;
  for (const auto& [id, player] : players) {
    // The condition adds 1 or 0. Players in remote_ are not counted, so the number is this node's
    // alone.
    count += !player.nickName.empty() && player.map == map;
  }
  return count;
}
