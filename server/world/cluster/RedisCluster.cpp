#include "world/cluster/RedisCluster.h"

#include <hiredis/hiredis.h>
#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <random>

#include "protocol/mapEnum.h"

namespace asio = boost::asio;

namespace {

// A heartbeat lives kBeatLife and is refreshed every kBeat: a node that stops is found out
// within kBeatLife and kBeat, and one that lags a little is not.
constexpr std::chrono::milliseconds kBeat{500};
constexpr std::chrono::milliseconds kBeatLife{2000};
// After Redis comes back, the others are read only once they had time to claim their players.
constexpr std::chrono::milliseconds kSettle{2000};

const std::string kPlayers = "lingqi:world:players";
const std::string kNodes = "lingqi:world:nodes";
const std::string kHeartbeat = "lingqi:world:heartbeat:";
const std::string kChannel = "lingqi:world:channel:";

// The nickname ARGV[1] goes to the node ARGV[2] in the world ARGV[3], unless another node holds
// it; the news ARGV[5] goes out on the channel ARGV[4] with it. 1 when granted.
const std::string kEnter = R"(
local held = redis.call('HGET', KEYS[1], ARGV[1])
if held and string.sub(held, 1, #ARGV[2] + 1) ~= ARGV[2] .. ' ' then
  return 0
end
redis.call('HSET', KEYS[1], ARGV[1], ARGV[2] .. ' ' .. ARGV[3])
redis.call('PUBLISH', ARGV[4], ARGV[5])
return 1
)";

// The node ARGV[2] gives the nickname ARGV[1] up, if it holds it; the news ARGV[4] goes out on
// the channel ARGV[3] in any case, for the nodes that still show the player.
const std::string kLeave = R"(
local held = redis.call('HGET', KEYS[1], ARGV[1])
if held and string.sub(held, 1, #ARGV[2] + 1) == ARGV[2] .. ' ' then
  redis.call('HDEL', KEYS[1], ARGV[1])
end
redis.call('PUBLISH', ARGV[3], ARGV[4])
return 1
)";

// The node ARGV[1] refreshes its heartbeat (ARGV[2] milliseconds) and clears out every node
// whose heartbeat is gone, announcing its players' leaves. Whether its own heartbeat was still
// there: if not, Redis lost it (a restart) or another node took it for dead, and the node
// claims its players again. A script runs alone, so two nodes never clean the same node up.
const std::string kBeatScript = R"(
local mine = ARGV[3] .. ARGV[1]
local alive = redis.call('EXISTS', mine)
redis.call('SET', mine, '1', 'PX', ARGV[2])
redis.call('SADD', KEYS[2], ARGV[1])
for _, node in ipairs(redis.call('SMEMBERS', KEYS[2])) do
  if redis.call('EXISTS', ARGV[3] .. node) == 0 then
    local players = redis.call('HGETALL', KEYS[1])
    for i = 1, #players, 2 do
      local entry = players[i + 1]
      local space = string.find(entry, ' ', 1, true)
      if space and string.sub(entry, 1, space - 1) == node then
        local map = string.sub(entry, space + 1)
        redis.call('HDEL', KEYS[1], players[i])
        redis.call('PUBLISH', ARGV[4] .. map, cjson.encode(
          {node = node, kind = 'leave', nickName = players[i], map = map}))
      end
    end
    redis.call('SREM', KEYS[2], node)
  end
end
return alive
)";

std::string newNode() {
  std::random_device random;
  const std::uint64_t id = (static_cast<std::uint64_t>(random()) << 32) ^ random();
  return fmt::format("{:016x}", id);
}

std::string news(const std::string& node, const char* kind, const std::string& nickName,
                 const std::string& map) {
  return nlohmann::json{{"node", node}, {"kind", kind}, {"nickName", nickName}, {"map", map}}
      .dump();
}

std::string text(const redisReply* reply) {
  return reply->str == nullptr ? "" : std::string(reply->str, reply->len);
}

}  // namespace

RedisCluster::RedisCluster(asio::io_context& io, RedisAddress address, PeerListener& listener)
    : strand_(asio::make_strand(io)),
      address_(std::move(address)),
      listener_(listener),
      node_(newNode()),
      commands_(strand_, address_, [this] { commandsUp(); }),
      subscriber_(strand_, address_, [this] { subscriberUp(); }),
      heartbeat_(strand_),
      settle_(strand_) {}

void RedisCluster::open() {
  asio::post(strand_, [this] {
    commands_.open();
    subscriber_.open();
  });
}

bool RedisCluster::joined(std::chrono::milliseconds patience, std::string& error) {
  if (joined_.wait_for(patience) != std::future_status::ready) {
    error = fmt::format("Redis at {}:{} did not answer within {} ms", address_.host, address_.port,
                        patience.count());
    return false;
  }
  spdlog::info("world node {} joined the cluster at redis://{}:{}", node_, address_.host,
               address_.port);
  return true;
}

void RedisCluster::claim(Connection id, const std::string& nickName, const std::string& map) {
  asio::post(strand_, [this, id, nickName, map] { ask(id, nickName, map, false); });
}

void RedisCluster::entered(const std::string& nickName, const std::string& map) {
  asio::post(strand_, [this, nickName, map] {
    commands_.command({"EVAL", kEnter, "1", kPlayers, nickName, node_, map, kChannel + map,
                       news(node_, "enter", nickName, map)},
                      [](redisReply*) {});
  });
}

void RedisCluster::moved(const std::string& nickName, const std::string& movement) {
  const std::string realm = mapName(mapEnum::灵界);
  asio::post(strand_, [this, nickName, movement, realm] {
    commands_.command(
        {"PUBLISH", kChannel + realm,
         nlohmann::json{
             {"node", node_}, {"kind", "move"}, {"nickName", nickName}, {"movement", movement}}
             .dump()},
        [](redisReply*) {});
  });
}

void RedisCluster::left(const std::string& nickName, const std::string& map) {
  asio::post(strand_, [this, nickName, map] { depart(nickName, map); });
}

void RedisCluster::depart(const std::string& nickName, const std::string& map) {
  commands_.command({"EVAL", kLeave, "1", kPlayers, nickName, node_, kChannel + map,
                     news(node_, "leave", nickName, map)},
                    [this, nickName, map](redisReply* reply) {
                      if (reply == nullptr) {
                        unsentLeaves_.emplace_back(nickName, map);
                      }
                    });
}

// again: a claim of a player who entered already, which a lost connection leaves for the next
// reclaim rather than refusing.
void RedisCluster::ask(Connection id, const std::string& nickName, const std::string& map,
                       bool again) {
  commands_.command({"EVAL", kEnter, "1", kPlayers, nickName, node_, map, kChannel + map,
                     news(node_, "enter", nickName, map)},
                    [this, id, nickName, map, again](redisReply* reply) {
                      if (reply != nullptr && reply->type == REDIS_REPLY_INTEGER) {
                        listener_.claimed(id, nickName, map, reply->integer == 1);
                        return;
                      }
                      spdlog::error("connection {}: {} cannot be claimed: {}", id, nickName,
                                    reply == nullptr ? "Redis is not reachable" : text(reply));
                      if (!again) {
                        listener_.claimed(id, nickName, map, false);
                      }
                    });
}

void RedisCluster::commandsUp() {
  for (const auto& [nickName, map] : std::exchange(unsentLeaves_, {})) {
    depart(nickName, map);
  }
  reclaim();
  if (!beating_) {
    beating_ = true;
    beat();
  }
}

void RedisCluster::reclaim() {
  for (const ClusterPlayer& player : listener_.localPlayers()) {
    ask(player.id, player.nickName, player.map, true);
  }
}

void RedisCluster::beat() {
  if (commands_.connected()) {
    commands_.command(
        {"EVAL", kBeatScript, "2", kPlayers, kNodes, node_, std::to_string(kBeatLife.count()),
         kHeartbeat, kChannel},
        [this](redisReply* reply) {
          if (reply != nullptr && reply->type == REDIS_REPLY_INTEGER && reply->integer == 0) {
            reclaim();
          }
        });
  }
  heartbeat_.expires_after(kBeat);
  heartbeat_.async_wait([this](boost::system::error_code error) {
    if (!error) {
      beat();
    }
  });
}

void RedisCluster::subscriberUp() {
  subscriber_.subscribe({kChannel + mapName(mapEnum::主城), kChannel + mapName(mapEnum::灵界)},
                        [this](redisReply* reply) {
                          if (reply->type != REDIS_REPLY_ARRAY || reply->elements != 3) {
                            return;
                          }
                          const std::string kind = text(reply->element[0]);
                          if (kind == "message") {
                            heard(text(reply->element[2]));
                          } else if (kind == "subscribe" && reply->element[2]->integer == 2) {
                            // Subscribed to both: from now on no news is missed, so everyone may be
                            // read.
                            if (!everyoneRead_) {
                              readEveryone();
                              return;
                            }
                            settle_.expires_after(kSettle);
                            settle_.async_wait([this](boost::system::error_code error) {
                              if (!error) {
                                readEveryone();
                              }
                            });
                          }
                        });
}

void RedisCluster::readEveryone() {
  ++reading_;
  commands_.command({"HGETALL", kPlayers}, [this](redisReply* reply) {
    const bool read = reply != nullptr && reply->type == REDIS_REPLY_ARRAY;
    std::vector<ClusterPlayer> players;
    for (std::size_t i = 0; read && i + 1 < reply->elements; i += 2) {
      const std::string entry = text(reply->element[i + 1]);
      const auto space = entry.find(' ');
      if (space != std::string::npos && entry.compare(0, space, node_) != 0) {
        players.push_back({0, text(reply->element[i]), entry.substr(space + 1)});
      }
    }
    if (read) {
      listener_.remotePlayers(players, recent_);
    }
    if (--reading_ == 0) {
      recent_.clear();
    }
    if (!read) {
      settle_.expires_after(kSettle);
      settle_.async_wait([this](boost::system::error_code error) {
        if (!error) {
          readEveryone();
        }
      });
      return;
    }
    if (!everyoneRead_) {
      everyoneRead_ = true;
      ready_.set_value();
    }
  });
}

void RedisCluster::heard(const std::string& message) {
  const nlohmann::json news = nlohmann::json::parse(message, nullptr, false);
  if (!news.is_object() || news.value("node", "") == node_) {
    return;
  }
  const std::string kind = news.value("kind", "");
  const std::string nickName = news.value("nickName", "");
  if (reading_ > 0) {
    recent_.insert(nickName);
  }
  if (kind == "enter") {
    listener_.remoteEntered(nickName, news.value("map", ""));
  } else if (kind == "move") {
    listener_.remoteMoved(news.value("movement", ""));
  } else if (kind == "leave") {
    listener_.remoteLeft(nickName);
  }
}
