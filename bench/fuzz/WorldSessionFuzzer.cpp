// The world server's session input: arbitrary bytes from up to three connections to a server
// in this process, over loopback, in chunks whose order and sizes the input chooses. The
// first byte picks how many connections; then each chunk is a byte for its connection, a
// byte for its length less one, and its bytes. Each
// connection then half-closes and reads until the server closes it, so every byte has been
// handled when the input ends. What the server sends must be whole, well-formed frames.
// Every token a connection presents is accepted at once as that of the player it names, so
// the input reaches the rooms without a game server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "FuzzFailure.h"
#include "realtime/ProtobufEncoding.h"
#include "world/WorldServer.h"
#include "world/WorldSettings.h"

namespace {

// Longer than this without the server closing a half-closed connection is a hang.
constexpr int kCloseTimeoutMs = 20000;
constexpr int kConnectAttempts = 5000;

[[noreturn]] void fail(const std::string& why) {
  fuzzFailure(why + " (" + std::strerror(errno) + ")");
}

// Started once and kept for the whole run.
WorldServer& server() {
  static WorldServer* const instance = [] {
    spdlog::set_level(spdlog::level::off);
    WorldSettings settings;
    settings.port = 0;
    settings.threads = 2;
    // A connection past its limits is read again after a pause; the shipped 100 ms would make
    // every input that floods cost that much. A short pause takes the same path and drops the
    // same frames, since the buckets refill by a fraction of a frame in it.
    settings.floodPause = std::chrono::milliseconds(1);
    settings.identify = [](const std::string& token, std::function<void(std::string)> answer) {
      answer(token);
    };
    auto* started = new WorldServer(settings);
    std::string error;
    if (!started->start(error)) {
      fuzzFailure("cannot start the world server: " + error);
    }
    return started;
  }();
  return *instance;
}

// Connects, retrying while the loopback is out of ports or the backlog is full, as it may be
// beside other programs that use it hard; a server that accepts nothing for that long is a
// finding.
int connectToServer() {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(server().port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      fail("no socket");
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      const int on = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      return fd;
    }
    ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  fail("cannot connect to the world server");
}

// Reads until the server closes; the bytes must be a sequence of whole frames.
void drain(int fd) {
  std::string received;
  char chunk[65536];
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, kCloseTimeoutMs);
    if (polled < 0 && errno == EINTR) {
      continue;
    }
    if (polled == 0) {
      fail("the world server kept a half-closed connection open");
    }
    const ssize_t count = ::recv(fd, chunk, sizeof chunk, 0);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      break;
    }
    received.append(chunk, static_cast<std::size_t>(count));
  }
  std::string_view rest = received;
  while (!rest.empty()) {
    const ProtobufEncoding::Frame frame =
        ProtobufEncoding::Next(rest, std::numeric_limits<std::size_t>::max());
    if (frame.status != ProtobufEncoding::Frame::Status::Complete) {
      fail("the world server sent something that is not a whole frame");
    }
    rest.remove_prefix(frame.size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  std::vector<int> connections(1 + data[0] % 3);
  for (int& fd : connections) {
    fd = connectToServer();
  }
  for (std::size_t at = 1; at + 2 <= size;) {
    const int fd = connections[data[at] % connections.size()];
    const std::size_t length = std::min<std::size_t>(data[at + 1] + 1u, size - at - 2);
    at += 2;
    // The server may have closed this connection already; what it refuses is its answer.
    ::send(fd, data + at, length, MSG_NOSIGNAL);
    at += length;
  }
  for (const int fd : connections) {
    ::shutdown(fd, SHUT_WR);
    drain(fd);
    ::close(fd);
  }
  return 0;
}
