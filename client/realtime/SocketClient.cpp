/*
 * Runs a TCP connection to the world server. Connect opens it and starts the receive thread, which
 * cuts the byte stream into frames and passes each message to Dispatch; Send writes on the
 * caller's thread. Dispatch turns messages into world events and calls on the realm controller, so
 * both happen on the receive thread. An object connects once: after closeSocket has closed the
 * descriptor it is -1, and Connect fails. The controller pointer is static, shared by all objects
 * and guarded by realmMutex.
 */
#include "realtime/SocketClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "Message.pb.h"
#include "core/EventDispatcher.h"
#include "core/Loom.h"
#include "core/RecordJson.h"
#include "data/loadJson.h"
#include "platform/Log.h"
#include "protocol/mapEnum.h"
#include "protocol/msgTypEnum.h"
#include "realtime/PersonInfo.h"
#include "realtime/ProtobufEncoding.h"
#include "realtime/WorldEvent.h"
#include "realtime/positionEntity.h"
#include "ui/tooltip.h"

using engine::Log;

// Held for the whole of each call into the controller, so setRealm(nullptr) cannot return while
// one is still running.
std::mutex SocketClient::realmMutex;
SocketClient::Realm* SocketClient::realm = nullptr;

SocketClient::SocketClient() : socketFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}

SocketClient::~SocketClient() {
  closeSocket();
  // Still joinable only when the destructor runs on the receive thread, where closeSocket returned
  // early; destroying a joinable std::thread would terminate the process.
  if (receiver.joinable()) {
    receiver.detach();
  }
  if (socketFd >= 0) {
    ::close(socketFd);
  }
}

bool SocketClient::Connect(const std::string& ip, std::int32_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Host names do not pass, and the port is checked before the cast below, which would turn 65536
  // into 0.
  if (::inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1 || port < 0 || port > 65535) {
    Log::error("服务器地址无效：" + ip + ":" + std::to_string(port));
    return false;
  }
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  int result = -1;
  if (socketFd >= 0) {
    do {
      result = ::connect(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
  }
  if (result == 0) {
    // Starting a std::thread throws std::system_error when the system has none to give; the
    // connection is then shut down and reported as failed.
    try {
      receiver = std::thread(&SocketClient::ReceiveMsg, this);
      // Set before the token goes out, because Send refuses to write while connected is false.
      connected = true;
      opened = true;
      Log::info("连接服务器成功");
      if (!token.empty()) {
        Message presented;
        presented.set_msgtype(static_cast<std::int32_t>(msgTypEnum::lobby));
        presented.set_msg(token);
        Send(presented);
      }
      return true;
    } catch (const std::system_error&) {
      ::shutdown(socketFd, SHUT_RDWR);
    }
  }
  connected = false;
  Log::info("连接服务器失败");
  return false;
}

void SocketClient::Disconnect() {
  // A socket that never connected is left open, so that a later Connect can still use it.
  if (opened) {
    closeSocket();
  }
}

void SocketClient::Send(const Message* msg) {
  if (!connected) {
    Log::error("服务器未连接！");
    tooltip::Instance().openError("连接出错,请退出游戏重进");
    return;
  }
  if (msg == nullptr) {
    Log::error("消息不能为空！");
    return;
  }
  const std::string frame = ProtobufEncoding::Encode(*msg);
  std::size_t written = 0;
  // One call may take only part of the frame: if 60 of 100 bytes go out, the next round offers the
  // last 40 from offset 60. MSG_NOSIGNAL makes a broken connection an error here instead of a
  // SIGPIPE, which by default ends the process.
  while (written < frame.size()) {
    const ssize_t sent =
        ::send(socketFd, frame.data() + written, frame.size() - written, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) {
      continue;
    }
    if (sent <= 0) {
      connected = false;
      closeSocket();
      return;
    }
    written += static_cast<std::size_t>(sent);
  }
}

void SocketClient::closeSocket() {
  if (socketFd < 0) {
    return;
  }
  ::shutdown(socketFd, SHUT_RDWR);
  if (receiver.joinable()) {
    if (receiver.get_id() == std::this_thread::get_id()) {
      // A listener on the receive thread closed it: the destructor finishes the job.
      return;
    }
    // The shutdown above wakes a blocked recv, so the thread can end. The descriptor is closed
    // only afterwards, since its number could otherwise be reused while the thread still reads
    // from it.
    receiver.join();
  }
  ::close(socketFd);
  socketFd = -1;
  opened = false;
}

void SocketClient::ReceiveMsg() {
  std::vector<char> buffer(receiveBufferSize);
  std::size_t filled = 0;
  for (;;) {
    // Reads in behind the filled bytes, which are the start of a frame whose rest has yet to
    // arrive.
    const ssize_t count = ::recv(socketFd, buffer.data() + filled, buffer.size() - filled, 0);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count == 0) {
      Log::info("与服务器的连接已断开");
      return;
    }
    if (count < 0) {
      Log::info(std::string("与服务器的连接已中断：") + std::strerror(errno));
      return;
    }
    filled += static_cast<std::size_t>(count);
    if (!takeFrames(buffer, filled)) {
      ::shutdown(socketFd, SHUT_RDWR);
      return;
    }
  }
}

// With 150 bytes filled by two frames of 60 and 30 bytes of a third, used ends at 120, the last 30
// bytes move to the front and filled becomes 30 for the next read. The ranges may overlap, hence
// memmove.
bool SocketClient::takeFrames(std::vector<char>& buffer, std::size_t& filled) {
  std::size_t used = 0;
  for (bool more = true; more;) {
    ProtobufEncoding::Frame frame =
        ProtobufEncoding::Next({buffer.data() + used, filled - used}, buffer.size());
    switch (frame.status) {
      case ProtobufEncoding::Frame::Status::Complete:
        used += frame.size;
        Dispatch(frame.message);
        break;
      case ProtobufEncoding::Frame::Status::BadBody:
        // Skipping the bad frame's full size keeps the reading aligned with the next one.
        used += frame.size;
        Log::error("网络数据无法解析为消息，已丢弃");
        break;
      case ProtobufEncoding::Frame::Status::TooLong:
        Log::error("网络数据长度超出接收缓冲区，连接已关闭");
        return false;
      case ProtobufEncoding::Frame::Status::Incomplete:
        more = false;
        break;
    }
  }
  std::memmove(buffer.data(), buffer.data() + used, filled - used);
  filled -= used;
  return true;
}

void SocketClient::setRealm(Realm* controller) {
  std::lock_guard lock(realmMutex);
  realm = controller;
}

bool SocketClient::realmHasPlayer(const std::string& id) {
  std::lock_guard lock(realmMutex);
  return realm != nullptr && realm->hasPlayer(id);
}

void SocketClient::Dispatch(const Message& message) {
  const std::string& payload = message.msg();
  Log::info("第一步进来的消息" + std::to_string(message.msgtype()) + ", " + payload);
  switch (static_cast<msgTypEnum>(message.msgtype())) {
    case msgTypEnum::login:
      dispatchPresence(payload);
      break;
    case msgTypEnum::move:
      dispatchMovement(payload);
      break;
    case msgTypEnum::update:
      dispatchLeave(payload);
      break;
    // Messages of these types end with the log line above and raise no event.
    case msgTypEnum::loginOut:
    case msgTypEnum::lobby:
      break;
  }
}

void SocketClient::dispatchPresence(const std::string& payload) {
  JsonResult<std::vector<PersonInfo>> list = RecordJson::fromText<std::vector<PersonInfo>>(payload);
  if (!list) {
    Log::error("在线名单格式错误，已丢弃：" + list.error);
    return;
  }
  EventDispatcher::GameWorldEventDispatcher.DispatchEvent(WorldEvent::presenceList, *list.value);
  const std::string realmName = mapName(mapEnum::灵界);
  if (loadJson::Instance().currentWorld() != realmName) {
    return;
  }
  std::set<std::string> present;
  for (const PersonInfo& person : *list.value) {
    if (person.map == realmName) {
      present.insert(person.nickName);
    }
  }
  {
    std::lock_guard lock(realmMutex);
    if (realm != nullptr) {
      realm->keepOnly(present);
    }
  }
  for (const PersonInfo& person : *list.value) {
    // The check releases realmMutex before the event is raised, so a listener can call setRealm
    // without a deadlock. With no controller registered, everyone listed in the realm counts as
    // unknown.
    if (person.map == realmName && !realmHasPlayer(person.nickName)) {
      EventDispatcher::GameWorldEventDispatcher.DispatchEvent(WorldEvent::unknownPlayer,
                                                              person.nickName);
    }
  }
}

void SocketClient::dispatchMovement(const std::string& payload) {
  const std::optional<positionEntity::Parsed> movement = positionEntity::parse(payload);
  if (!movement) {
    Log::error("移动消息格式错误，已丢弃：" + payload);
    return;
  }
  // Carried out of the locked block so that listeners run with realmMutex free. Later movements of
  // the same id only replace the stored one.
  bool first = false;
  {
    std::lock_guard lock(realmMutex);
    if (realm == nullptr) {
      return;
    }
    first = realm->storeMovement(movement->id, movement->position);
  }
  if (first) {
    EventDispatcher::GameWorldEventDispatcher.DispatchEvent(WorldEvent::firstMovement, movement->id,
                                                            movement->position.originalX,
                                                            movement->position.originalY);
  }
}

void SocketClient::dispatchLeave(const std::string& payload) {
  // A departure is an ordinary event: its line goes to the log file, not to the terminal.
  Log::info(payload);
  const std::string world = loadJson::Instance().currentWorld();
  if (world == mapName(mapEnum::灵界)) {
    if (realmHasPlayer(payload)) {
      EventDispatcher::GameWorldEventDispatcher.DispatchEvent(WorldEvent::left, payload);
    }
  } else if (world == mapName(mapEnum::主城)) {
    // The notice is left to the main thread, while the event below is raised here at once. The
    // name is copied because payload may be gone when the action runs.
    Loom::QueueOnMainThread(
        [name = payload](const std::any&) {
          tooltip::Instance().openMyCorlor("恭迎" + name + "道友离开主城");
        },
        {});
    EventDispatcher::GameWorldEventDispatcher.DispatchEvent(WorldEvent::left, payload);
  }
}
