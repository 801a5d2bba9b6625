#pragma once

#include <memory>

#include "common/Asio.h"

struct redisAsyncContext;

// Drives a hiredis asynchronous context from an Asio executor: hiredis's read and write hooks
// become waits on its socket, and each readiness runs hiredis's handler on the executor. The
// context keeps owning its socket; the adapter lives until hiredis cleans the context up.
class RedisAsio : public std::enable_shared_from_this<RedisAsio> {
 public:
  // False when the context already has an event loop.
  static bool attach(redisAsyncContext* context, const boost::asio::any_io_executor& executor);

  RedisAsio(redisAsyncContext* context, const boost::asio::any_io_executor& executor);

 private:
  static void addRead(void* self);
  static void delRead(void* self);
  static void addWrite(void* self);
  static void delWrite(void* self);
  static void cleanup(void* self);

  void await(bool reading);

  redisAsyncContext* context_;
  boost::asio::posix::stream_descriptor socket_;
  bool reading_ = false;
  bool writing_ = false;
  bool waitingRead_ = false;
  bool waitingWrite_ = false;
  // Itself, held from attach until cleanup; waits under way hold it too.
  std::shared_ptr<RedisAsio> self_;
};
