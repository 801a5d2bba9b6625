#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

// What came back for raw bytes sent on one connection.
struct RawReply {
  std::string bytes;
  bool closed = false;  // the server closed the connection; else it went quiet for 5 s
};

// Connects to the loopback port, sends the bytes and reads until the server closes or goes
// quiet.
inline RawReply rawExchange(unsigned short port, const std::string& bytes) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  RawReply reply;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    timeval wait{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0) {
      reply.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    reply.closed = got == 0 || (got < 0 && errno == ECONNRESET);
  }
  close(fd);
  return reply;
}

// One loopback connection kept open, for requests sent in pieces and in a chosen order; replies
// are read whole by their Content-Length.
class RawConnection {
 public:
  explicit RawConnection(unsigned short port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    timeval wait{20, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  }
  ~RawConnection() { close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool send(const std::string& bytes) {
    return connected_ && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                             static_cast<ssize_t>(bytes.size());
  }
  // Whether any byte of a reply has come yet, without waiting.
  bool answered() {
    char byte;
    return buffer_.size() > 0 || recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
  }
  // The next reply's status line and headers, and its body; empty when none came.
  std::pair<std::string, std::string> reply() {
    std::size_t end = std::string::npos;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos && more()) {
    }
    if (end == std::string::npos) {
      return {};
    }
    const std::string head = buffer_.substr(0, end);
    const std::string key = "Content-Length: ";
    const auto at = head.find(key);
    const std::size_t length =
        at == std::string::npos ? 0 : std::stoul(head.substr(at + key.size()));
    while (buffer_.size() < end + 4 + length && more()) {
    }
    std::string body = buffer_.substr(end + 4, length);
    buffer_.erase(0, end + 4 + length);
    return {head, body};
  }

 private:
  bool more() {
    char chunk[4096];
    const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
    if (got > 0) {
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
    return got > 0;
  }

  int fd_;
  bool connected_ = false;
  std::string buffer_;
};
