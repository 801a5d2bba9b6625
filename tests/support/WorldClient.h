#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "Message.pb.h"
#include "protocol/WorldFraming.h"
#include "support/Frames.h"
#include "support/SendAll.h"

// A bare blocking TCP client of the world protocol for tests: sends frames or raw bytes, and
// reassembles the frames it receives. Waits are bounded so a broken server fails the test
// instead of hanging it.
class WorldClient {
 public:
  static constexpr std::chrono::milliseconds kPatience{5000};

  explicit WorldClient(unsigned short port, int receiveBuffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) {
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~WorldClient() { ::close(fd_); }
  WorldClient(const WorldClient&) = delete;
  WorldClient& operator=(const WorldClient&) = delete;

  bool connected() const { return connected_; }

  bool sendRaw(std::string_view bytes) { return sendAll(fd_, bytes); }
  bool send(std::int32_t type, const std::string& map, const std::string& payload) {
    return sendRaw(frameOf(type, map, payload));
  }
  // The frame that presents the player's bearer token, before anything else.
  bool authenticate(const std::string& token) { return send(4, "", token); }

  // The next message, or absent when none comes within the wait or the connection ended.
  std::optional<Message> receive(std::chrono::milliseconds wait = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      WorldFraming::Frame frame = WorldFraming::Next(pending_, 1 << 24);
      if (frame.status == WorldFraming::Frame::Status::Complete) {
        pending_.erase(0, frame.size);
        return std::move(frame.message);
      }
      if (frame.status != WorldFraming::Frame::Status::Incomplete || !readSome(deadline)) {
        return std::nullopt;
      }
    }
  }

  // The next message of the type, skipping others.
  std::optional<Message> receiveType(std::int32_t type,
                                     std::chrono::milliseconds wait = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        return std::nullopt;
      }
      std::optional<Message> next = receive(left);
      if (!next || next->msgtype() == type) {
        return next;
      }
    }
  }

  // True when the server closed the connection within the wait, reading and dropping what
  // arrives before the end.
  bool closedByServer(std::chrono::milliseconds wait = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (readSome(deadline)) {
      pending_.clear();
    }
    return ended_;
  }

  void close() { ::shutdown(fd_, SHUT_RDWR); }

 private:
  bool readSome(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd entry{fd_, POLLIN, 0};
    if (ended_ || left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
      return false;
    }
    char chunk[65536];
    const ssize_t count = ::recv(fd_, chunk, sizeof chunk, 0);
    if (count <= 0) {
      ended_ = true;
      return false;
    }
    pending_.append(chunk, static_cast<std::size_t>(count));
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  bool ended_ = false;
  std::string pending_;
};
