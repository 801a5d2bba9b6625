#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class Message;
struct positionEntity;

// The connection to the world server: frames are sent on the caller's thread, and a
// background thread reads frames and runs the world dispatch on each message.
class SocketClient {
 public:
  // What the dispatch needs of the spirit realm's controller, which registers itself with
  // setRealm while it exists. Called on the receive thread; the controller guards its roster
  // and movement table itself.
  class Realm {
   public:
    virtual ~Realm() = default;
    // Whether the roster has an entry under the id, a figure or a placeholder.
    virtual bool hasPlayer(const std::string& id) const = 0;
    // Stores the movement under the id, replacing an earlier one; true when the table had
    // none for the id.
    virtual bool storeMovement(const std::string& id, const positionEntity& movement) = 0;
    // The players in the realm by the latest presence list, which replaces all earlier ones:
    // whoever else the controller keeps has gone without a leave. Raised before the list's
    // WorldEvent::unknownPlayer reservations.
    virtual void keepOnly(const std::set<std::string>& /*present*/) {}
  };

  // The receive buffer, which bounds the size of one frame.
  static constexpr std::size_t receiveBufferSize = 1048576;

  // Opens a fresh, unconnected IPv4 stream socket.
  SocketClient();
  // Closes the connection and waits for the receive thread.
  ~SocketClient();
  SocketClient(const SocketClient&) = delete;
  SocketClient& operator=(const SocketClient&) = delete;

  // Blocks until the attempt ends; on success starts the receive thread. False, with
  // "连接服务器失败" logged, when the connection fails; false with an error logged when ip is
  // not a numeric IPv4 address.
  bool Connect(const std::string& ip, std::int32_t port);
  // Shuts the connection down in both directions and closes it, if it is connected.
  void Disconnect();
  // Writes msg as one frame, blocking. While not connected: "服务器未连接！" and the notice
  // "连接出错,请退出游戏重进". An absent msg: "消息不能为空！". A failed write closes the
  // connection and makes the client not connected.
  void Send(const Message* msg);
  void Send(const Message& msg) { Send(&msg); }
  // True after a successful connect; false after a failed connect or a failed send.
  bool IsConnected() const { return connected; }

  // The player's bearer token: when set, each successful connect presents it to the world
  // server in a frame of its own (type lobby) before anything else is sent, and the server
  // binds the connection to that player's nickname.
  std::string token;

  // The world dispatch of one incoming message: its log line, then the world events
  // (WorldEvent.h) of EventDispatcher::GameWorldEventDispatcher, on the receive thread. A
  // payload of the wrong form is logged and dropped.
  static void Dispatch(const Message& message);
  // The realm controller, or nullptr when it goes away (waits for a dispatch using it). Not
  // to be called while holding the lock that the controller's Realm operations take.
  static void setRealm(Realm* realm);

  // One step of the receive thread, open so that bytes can be fed without a socket: dispatches
  // the whole frames among buffer's first filled bytes and moves the rest to its start. False,
  // with the error logged, when a frame announces more than the buffer holds.
  static bool takeFrames(std::vector<char>& buffer, std::size_t& filled);

 private:
  // The body of the receive thread: reassembles frames from the stream and dispatches them,
  // until the connection ends.
  void ReceiveMsg();
  // Shuts the socket down, waits for the receive thread unless called on it, and closes.
  void closeSocket();

  static bool realmHasPlayer(const std::string& id);
  static void dispatchPresence(const std::string& payload);
  static void dispatchMovement(const std::string& payload);
  static void dispatchLeave(const std::string& payload);

  int socketFd = -1;
  bool connected = false;
  // Whether the socket was ever connected; a never-connected socket has nothing to shut down.
  bool opened = false;
  std::thread receiver;

  static std::mutex realmMutex;
  static Realm* realm;
};
