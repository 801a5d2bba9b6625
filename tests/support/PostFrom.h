/*
 * Sends one HTTP POST over a plain socket bound to a source address of the caller's choice, so a
 * server can be shown several client addresses from one machine. The request asks for the
 * connection to be closed, and that close is what normally ends the read.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include <nlohmann/json.hpp>

// A POST from a chosen loopback address (all of 127/8 reaches the server on 127.0.0.1); the
// reply's JSON body, or null when none came.
inline nlohmann::json postFrom(const char* source, unsigned short port, const std::string& path,
                               const nlohmann::json& body) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, source, &local.sin_addr);
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(port);
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  // The local port stays 0, so the system picks a free one. A failed bind or connect leaves the
  // reply empty, which becomes null below.
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
      connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0) {
    std::string text = body.dump();
    std::string request = "POST " + path +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                          "Content-Type: application/json\r\nContent-Length: " +
                          std::to_string(text.size()) + "\r\n\r\n" + text;
    timeval wait{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    ssize_t got = 0;
    // recv gives 0 once the server closes and -1 after 10 silent seconds.
    while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0) {
      reply.append(buffer, static_cast<std::size_t>(got));
    }
  }
  close(fd);
  auto start = reply.find("\r\n\r\n");
  // A body that is not JSON gives a discarded value instead of an exception.
  return start == std::string::npos
             ? nlohmann::json()
             : nlohmann::json::parse(reply.substr(start + 4), nullptr, false);
}
