#pragma once

#include <pthread.h>

#include <csignal>
#include <iostream>
#include <string>

#include "common/DescriptorLimit.h"

// The life of a server program: serves until SIGINT or SIGTERM. The signals are taken by
// sigwait, not by a handler, so construct this before any thread starts: every thread then
// inherits them blocked. It also raises the open-descriptor limit, since every connection
// holds one.
class ServerMain {
 public:
  explicit ServerMain(const char* program) : program_(program) {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    raiseDescriptorLimit();
  }

  // Starts the server, names its address on the first line of stdout, serves until a signal
  // comes and stops it. The exit code: 0, or 1 when it could not start.
  template <class Server>
  int serve(Server& server, const std::string& address) const {
    std::string error;
    if (!server.start(error)) {
      std::cerr << program_ << ": " << error << "\n";
      return 1;
    }
    std::cout << program_ << " listening on " << address << ":" << server.port() << std::endl;
    int received = 0;
    sigwait(&signals_, &received);
    server.stop();
    std::cout << program_ << " stopped" << std::endl;
    return 0;
  }

 private:
  const char* program_;
  sigset_t signals_{};
};
