#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/Eventually.h"
#include "support/RefusingPort.h"
#include "support/TempFolder.h"

// A redis-server of the test's own on a free loopback port, keeping nothing on disk, its log in
// a temporary folder; killed on scope exit. It can be killed and started again on the same
// port, as a Redis that restarts with nothing.
class ScopedRedis {
 public:
  // Another program may take the free port before Redis binds it: a few are tried.
  ScopedRedis() {
    for (int attempt = 0; attempt < 5 && !start(); ++attempt) {
      kill();
      port_ = RefusingPort().port();
    }
  }
  ~ScopedRedis() { kill(); }
  ScopedRedis(const ScopedRedis&) = delete;
  ScopedRedis& operator=(const ScopedRedis&) = delete;

  std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }
  bool running() const { return pid_ > 0; }

  // Starts it, and waits until it takes connections; false when it does not or ended.
  bool start() {
    std::vector<std::string> words = {"redis-server",
                                      "--port",
                                      std::to_string(port_),
                                      "--bind",
                                      "127.0.0.1",
                                      "--save",
                                      "",
                                      "--appendonly",
                                      "no",
                                      "--dir",
                                      folder_.string(),
                                      "--logfile",
                                      (folder_ / "log").string()};
    std::vector<char*> argv;
    for (std::string& word : words) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
      return false;
    }
    return eventually([this] { return answers() || ended(); }) && !ended();
  }

  // Kills it at once, as a crash would, and waits for its end.
  void kill() {
    if (pid_ <= 0) {
      return;
    }
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  // Whether the server ended by itself, as when its port was taken; reaped then.
  bool ended() {
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
    }
    return pid_ <= 0;
  }

  bool answers() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
  }

  TempFolder folder_{"lingqi-redis"};
  int port_ = RefusingPort().port();
  pid_t pid_ = -1;
};
