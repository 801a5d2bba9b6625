#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Singleton.h"
#include "protocol/mapEnum.h"

class Message;
class SocketClient;

// Owns the one realtime connection of the process and sends the presence messages: entering a
// world, and leaving.
class NettyService : public engine::Cloneable<NettyService, Singleton<NettyService>> {
 public:
  NettyService();
  // A copy takes the address settings; the connection stays with its owner.
  NettyService(const NettyService& other);
  ~NettyService() override;

  // The world server's address, a setting of the scene (and of lingqi --world); the lobby
  // entry connects to it unless the main page gives its own.
  std::string ip = "127.0.0.1";
  std::int32_t port = 8010;
  // Further world servers, tried in order when the one asked for does not answer (the rest of
  // lingqi --world A,B).
  std::vector<std::pair<std::string, std::int32_t>> moreWorlds;
  // Absent until the first connect, and never replaced afterwards: a failed first connect is
  // not retried.
  std::unique_ptr<SocketClient> mSocket;

  // Connects to the first of host:hostPort and moreWorlds that answers.
  void connect(const std::string& host, std::int32_t hostPort);
  // Enters the world with data (the nickname) as payload.
  void jumpPage(mapEnum map, const std::string& data);
  // Sends a leaving message with the logged-in player's nickname.
  void close();
  // Sends through mSocket; without one it reports as a send on a connection that is down.
  void send(const Message& msg);

  void configure(engine::LayoutFields& fields) override;

 protected:
  void onApplicationQuit() override;
  // The receive thread must be gone before the services it reaches are.
  void onDestroy() override;
};
