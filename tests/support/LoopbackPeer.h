#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "support/SendAll.h"

// The far end of one loopback connection, played by the test: listens on a free port, accepts
// one client and reads or writes raw bytes. Waits are bounded.
class LoopbackPeer {
 public:
  static constexpr int kPatienceMs = 5000;

  LoopbackPeer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::listen(listener_, 4) == 0 &&
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~LoopbackPeer() {
    closeConnection();
    ::close(listener_);
  }
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  unsigned short port() const { return port_; }

  bool accept() {
    pollfd entry{listener_, POLLIN, 0};
    if (::poll(&entry, 1, kPatienceMs) <= 0) {
      return false;
    }
    peer_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return peer_ >= 0;
  }
  bool send(std::string_view bytes) { return sendAll(peer_, bytes); }
  // Exactly count bytes, or fewer when the client closed or nothing more came in time.
  std::string receive(std::size_t count) {
    std::string bytes;
    while (bytes.size() < count) {
      pollfd entry{peer_, POLLIN, 0};
      if (::poll(&entry, 1, kPatienceMs) <= 0) {
        break;
      }
      char chunk[4096];
      const ssize_t got = ::recv(peer_, chunk, std::min(sizeof chunk, count - bytes.size()), 0);
      if (got <= 0) {
        break;
      }
      bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
  }
  // True when the client closed its end in time.
  bool closedByClient() {
    for (;;) {
      pollfd entry{peer_, POLLIN, 0};
      if (::poll(&entry, 1, kPatienceMs) <= 0) {
        return false;
      }
      char chunk[4096];
      const ssize_t got = ::recv(peer_, chunk, sizeof chunk, 0);
      if (got <= 0) {
        return true;
      }
    }
  }
  void closeConnection() {
    if (peer_ >= 0) {
      ::close(peer_);
      peer_ = -1;
    }
  }

 private:
  int listener_ = -1;
  int peer_ = -1;
  unsigned short port_ = 0;
};
