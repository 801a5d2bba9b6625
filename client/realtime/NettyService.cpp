/*
 * Opens the realtime connection and sends messages over it. connect() tries the world servers in
 * order with the login's bearer token, jumpPage() and close() build presence messages, and send()
 * passes them to the socket. Quitting disconnects, while destroying the service releases the
 * client.
 */
#include "realtime/NettyService.h"

#include <map>

#include "Message.pb.h"
#include "data/loadJson.h"
#include "platform/Engine.h"
#include "platform/Http.h"
#include "platform/LayoutFields.h"
#include "platform/Log.h"
#include "protocol/msgTypEnum.h"
#include "realtime/SocketClient.h"
#include "ui/tooltip.h"

namespace {

Message presence(msgTypEnum type, mapEnum map, const std::string& payload) {
  Message message;
  message.set_msgtype(static_cast<std::int32_t>(type));
  message.set_map(mapName(map));
  message.set_msg(payload);
  return message;
}

// The bearer token that the login page gave the HTTP client; "" before a login.
std::string bearerToken() {
  const std::map<std::string, std::string>& headers =
      engine::Engine::current().http().defaultHeaders();
  const auto found = headers.find("Authorization");
  const std::string scheme = "Bearer ";
  // rfind() from position 0 is a prefix test: "Bearer abc" gives "abc", another scheme gives "".
  return found != headers.end() && found->second.rfind(scheme, 0) == 0
             ? found->second.substr(scheme.size())
             : "";
}

}  // namespace

NettyService::NettyService(const NettyService& other)
    : Cloneable(other), ip(other.ip), port(other.port), moreWorlds(other.moreWorlds) {}

NettyService::NettyService() = default;

// Defined here because the header only declares SocketClient, and deleting it needs the full type.
NettyService::~NettyService() = default;

void NettyService::configure(engine::LayoutFields& fields) {
  ip = fields.text("ip", ip);
  port = fields.integer("port", port);
}

void NettyService::connect(const std::string& host, std::int32_t hostPort) {
  std::vector<std::pair<std::string, std::int32_t>> worlds = {{host, hostPort}};
  worlds.insert(worlds.end(), moreWorlds.begin(), moreWorlds.end());
  for (const auto& [address, worldPort] : worlds) {
    // Each attempt uses a new client and sets the token before connecting. If no server answers,
    // the last client stays in mSocket.
    mSocket = std::make_unique<SocketClient>();
    mSocket->token = bearerToken();
    if (mSocket->Connect(address, worldPort)) {
      return;
    }
  }
}

void NettyService::jumpPage(mapEnum map, const std::string& data) {
  const Message message = presence(msgTypEnum::login, map, data);
  engine::Log::info("这里有发吗");
  send(message);
}

void NettyService::close() {
  // Only sends the message; the socket stays open.
  send(presence(msgTypEnum::update, mapEnum::主城, loadJson::Instance().userData.nickName));
}

void NettyService::send(const Message& msg) {
  // Without a client the message is dropped, not queued.
  if (!mSocket) {
    engine::Log::error("服务器未连接！");
    tooltip::Instance().openError("连接出错,请退出游戏重进");
    return;
  }
  mSocket->Send(msg);
}

void NettyService::onApplicationQuit() {
  if (mSocket) {
    mSocket->Disconnect();
  }
}

void NettyService::onDestroy() {
  mSocket.reset();
}
