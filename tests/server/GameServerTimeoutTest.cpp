// Connections that time out while other connections of the same server are busy: each
// session's timer and its reads must never touch its socket at once from two I/O threads.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "server/RawExchange.h"
#include "support/Eventually.h"
#include "support/ScopedServer.h"

namespace {

int connectTo(unsigned short port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

// Whether the server has closed the connection: the end of the stream or a reset.
bool closedByServer(int fd) {
  char byte;
  ssize_t got = recv(fd, &byte, 1, MSG_DONTWAIT);
  return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

}  // namespace

TEST(GameServerTimeouts, ConnectionsTimingOutBesideBusyOnesAllCloseAndTheServerLives) {
  ScopedServer server([](ServerSettings& s) {
    s.threads = 4;
    s.requestTimeoutSeconds = 0.3;
  });
  // Honest players keep the I/O threads busy throughout.
  std::atomic<bool> stop{false};
  std::atomic<int> failed{0};
  std::vector<std::thread> players;
  for (int i = 0; i < 2; ++i) {
    players.emplace_back([&] {
      while (!stop) {
        failed += server.get("/health").status != 200;
      }
    });
  }
  constexpr int kRounds = 6;
  constexpr int kConnections = 300;
  const std::string header = "GET /health HTTP/1.1\r\nX-Slow: " + std::string(16000, 'a');
  for (int round = 0; round < kRounds; ++round) {
    // Half of them say nothing, half drip a header byte now and then, so that bytes arrive
    // just as their timeouts fire.
    std::vector<int> fds;
    for (int i = 0; i < kConnections; ++i) {
      int fd = connectTo(server.port());
      ASSERT_GE(fd, 0);
      fds.push_back(fd);
    }
    std::vector<std::size_t> sent(fds.size(), 0);
    std::vector<bool> closed(fds.size(), false);
    bool allClosed = eventually(
        [&] {
          bool all = true;
          for (std::size_t i = 0; i < fds.size(); ++i) {
            if (!closed[i] && i % 2 == 1 && sent[i] < header.size()) {
              sent[i] += send(fds[i], &header[sent[i]], 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
            }
            closed[i] = closed[i] || closedByServer(fds[i]);
            all = all && closed[i];
          }
          return all;
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); },
        std::chrono::seconds(60));
    EXPECT_TRUE(allClosed) << "round " << round;
    for (int fd : fds) {
      close(fd);
    }
  }
  stop = true;
  for (std::thread& player : players) {
    player.join();
  }
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(server.get("/health").status, 200);
}
