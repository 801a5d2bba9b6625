#pragma once

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

#include "common/Asio.h"

// The worker threads of a server, each running its one io_context until stopped. They keep
// running while the io_context has nothing to do, so that work queued after the start (the
// first accept, a connect) still finds them.
class IoThreads {
 public:
  explicit IoThreads(boost::asio::io_context& io) : io_(io) {}

  bool running() const { return !threads_.empty(); }

  // Runs the io_context on count threads, at least one.
  void start(int count) {
    idle_.emplace(io_.get_executor());
    for (int i = 0; i < std::max(1, count); ++i) {
      threads_.emplace_back([this] { io_.run(); });
    }
  }

  // Stops the io_context and waits for every thread; false when none was running.
  bool stop() {
    if (threads_.empty()) {
      return false;
    }
    idle_.reset();
    io_.stop();
    for (std::thread& thread : threads_) {
      thread.join();
    }
    threads_.clear();
    return true;
  }

 private:
  boost::asio::io_context& io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> idle_;
  std::vector<std::thread> threads_;
};
