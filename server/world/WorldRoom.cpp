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

namespace {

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
  players.try_emplace(id);
}

void WorldRoom::bind(Connection id, const std::string& nickName) {
  if (const auto found = players.find(id); found != players.end()) {
    found->second.bound = nickName;
  }
}

std::vector<WorldRoom::Outgoing> WorldRoom::receive(Connection from, const Message& message) {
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
  if (const auto held = holders.find(nickName); held != holders.end() && held->second != from) {
    spdlog::error("connection {}: nickname \"{}\" is held by connection {}, entering refused", from,
                  nickName, held->second);
    return {};
  }
  Player& player = players[from];
  std::vector<Outgoing> out;
  if (player.map == mapName(mapEnum::灵界) && map != mapName(mapEnum::灵界)) {
    // The realm's players drop the figure of one who went back to the main city.
    Outgoing farewell{inRealmBut(from),
                      frameOf(msgTypEnum::update, mapName(mapEnum::灵界), player.nickName)};
    if (!farewell.to.empty()) {
      out.push_back(std::move(farewell));
    }
  }
  if (player.nickName != nickName) {
    holders.erase(player.nickName);
    holders[nickName] = from;
    player.nickName = nickName;
  }
  player.map = map;
  spdlog::info("connection {}: {} entered {}", from, nickName, map);
  out.push_back({{}, nullptr, true});
  return out;
}

std::vector<WorldRoom::Outgoing> WorldRoom::move(Connection from, const Message& message) {
  const Player& sender = players[from];
  const std::string& text = message.msg();
  const std::string id = text.substr(0, text.find(','));
  if (sender.nickName.empty() || id != sender.nickName) {
    spdlog::error("connection {}: movement for \"{:.64}\" ({} bytes) from \"{}\" dropped", from, id,
                  id.size(), sender.nickName);
    return {};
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
  return depart(from);
}

std::vector<WorldRoom::Outgoing> WorldRoom::disconnect(Connection id) {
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
  Outgoing notice{everyoneBut(id), frameOf(msgTypEnum::update, player.map, player.nickName)};
  holders.erase(player.nickName);
  player.nickName.clear();
  player.map.clear();
  if (notice.to.empty()) {
    return {};
  }
  return {std::move(notice)};
}

std::vector<WorldRoom::Connection> WorldRoom::everyoneBut(Connection id) const {
  std::vector<Connection> to;
  for (const auto& [other, player] : players) {
    if (other != id) {
      to.push_back(other);
    }
  }
  return to;
}

std::vector<WorldRoom::Connection> WorldRoom::inRealmBut(Connection id) const {
  std::vector<Connection> to;
  for (const auto& [other, player] : players) {
    if (other != id && player.map == mapName(mapEnum::灵界)) {
      to.push_back(other);
    }
  }
  return to;
}

std::shared_ptr<const std::string> WorldRoom::presenceFrame() const {
  return frameOf(msgTypEnum::login, "", presenceList());
}

std::string WorldRoom::presenceList() const {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [id, player] : players) {
    if (!player.nickName.empty()) {
      list.push_back({{"nickName", player.nickName}, {"map", player.map}});
    }
  }
  return list.dump();
}

std::size_t WorldRoom::playersIn(const std::string& map) const {
  std::size_t count = 0;
  for (const auto& [id, player] : players) {
    count += !player.nickName.empty() && player.map == map;
  }
  return count;
}
