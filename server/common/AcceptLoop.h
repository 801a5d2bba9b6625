#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <spdlog/logger.h>

#include "common/Asio.h"

// Accepts connections on a listening acceptor until it closes, handing each socket on. A failed
// accept (out of descriptors, most likely) is logged and tried again after a moment: at once,
// it would fail again and spin a core for as long as the limit holds.
class AcceptLoop {
 public:
  using Socket = boost::asio::ip::tcp::socket;
  using Executor = boost::asio::any_io_executor;

  // Each accepted socket runs on the executor that socketExecutor gives for it.
  AcceptLoop(boost::asio::ip::tcp::acceptor& acceptor, std::function<Executor()> socketExecutor,
             std::shared_ptr<spdlog::logger> log, std::function<void(Socket)> onSocket)
      : acceptor_(acceptor),
        retry_(acceptor.get_executor()),
        socketExecutor_(std::move(socketExecutor)),
        log_(std::move(log)),
        onSocket_(std::move(onSocket)) {}

  void start() {
    acceptor_.async_accept(
        socketExecutor_(), [this](boost::system::error_code error, Socket socket) {
          if (error == boost::asio::error::operation_aborted || !acceptor_.is_open()) {
            return;
          }
          if (error) {
            log_->error("accept failed: {}", error.message());
            retry_.expires_after(std::chrono::milliseconds(50));
            retry_.async_wait([this](boost::system::error_code waited) {
              if (!waited) {
                start();
              }
            });
            return;
          }
          onSocket_(std::move(socket));
          start();
        });
  }

 private:
  boost::asio::ip::tcp::acceptor& acceptor_;
  boost::asio::steady_timer retry_;
  std::function<Executor()> socketExecutor_;
  std::shared_ptr<spdlog::logger> log_;
  std::function<void(Socket)> onSocket_;
};
