#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/SendAll.h"

// A game server played by the test on loopback: a request for a path it was given a body for
// is answered 200 with that JSON body; every other request is taken and never answered, so the
// page that sent it waits as it would for a slow server.
class CannedHttp {
 public:
  CannedHttp() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::listen(listener_, 16) == 0 &&
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port_ = ntohs(address.sin_port);
    }
    thread_ = std::thread([this] { serve(); });
  }
  ~CannedHttp() {
    stopping_ = true;
    thread_.join();
    for (const Connection& c : connections_) {
      ::close(c.fd);
    }
    ::close(listener_);
  }
  CannedHttp(const CannedHttp&) = delete;
  CannedHttp& operator=(const CannedHttp&) = delete;

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // From now on, requests for path are answered with body.
  void answer(const std::string& path, std::string body) {
    const std::lock_guard lock(mutex_);
    bodies_[path] = std::move(body);
  }

 private:
  struct Connection {
    int fd = -1;
    std::string received;
  };

  void serve() {
    constexpr int kPollMs = 20;
    while (!stopping_) {
      std::vector<pollfd> watched{{listener_, POLLIN, 0}};
      for (const Connection& c : connections_) {
        watched.push_back({c.fd, POLLIN, 0});
      }
      if (::poll(watched.data(), watched.size(), kPollMs) <= 0) {
        continue;
      }
      if ((watched[0].revents & POLLIN) != 0) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
          connections_.push_back({fd, {}});
        }
      }
      // A connection the client closed is let go, or poll would report it again at once.
      for (std::size_t k = watched.size() - 1; k >= 1; --k) {
        if ((watched[k].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
            !read(connections_[k - 1])) {
          ::close(connections_[k - 1].fd);
          connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(k - 1));
        }
      }
    }
  }

  // Reads what came and answers every whole request of it that has a body to answer with;
  // false once the client has closed the connection.
  bool read(Connection& c) {
    char buffer[4096];
    const ssize_t got = ::recv(c.fd, buffer, sizeof buffer, 0);
    if (got <= 0) {
      return false;
    }
    c.received.append(buffer, static_cast<std::size_t>(got));
    for (;;) {
      const std::size_t headEnd = c.received.find("\r\n\r\n");
      if (headEnd == std::string::npos) {
        return true;
      }
      std::size_t length = 0;
      const std::string head = c.received.substr(0, headEnd);
      for (const char* name : {"Content-Length: ", "content-length: "}) {
        if (const std::size_t at = head.find(name); at != std::string::npos) {
          length = std::stoul(head.substr(at + std::string(name).size()));
        }
      }
      if (c.received.size() < headEnd + 4 + length) {
        return true;
      }
      const std::size_t pathStart = head.find(' ') + 1;
      const std::string path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
      c.received.erase(0, headEnd + 4 + length);
      const std::lock_guard lock(mutex_);
      if (const auto found = bodies_.find(path); found != bodies_.end()) {
        sendAll(c.fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(found->second.size()) + "\r\n\r\n" + found->second);
      }
    }
  }

  int listener_;
  int port_ = 0;
  std::atomic<bool> stopping_ = false;
  std::mutex mutex_;
  std::map<std::string, std::string> bodies_;
  std::vector<Connection> connections_;
  std::thread thread_;
};
