#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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
