/*
 * Turns hiredis's requests for read or write interest into one-shot waits on the context's socket,
 * and each readiness into a call of the hiredis handler that does the I/O. Interest and pending
 * waits have separate flags for each direction, so interest can be dropped while its wait runs on.
 * Hooks and wait handlers share these flags without a lock, so the executor must not run them
 * concurrently.
 */
#include "world/cluster/RedisAsio.h"

#include <hiredis/async.h>

namespace asio = boost::asio;

bool RedisAsio::attach(redisAsyncContext* context, const asio::any_io_executor& executor) {
  if (context->ev.data != nullptr) {
    return false;
  }
  auto adapter = std::make_shared<RedisAsio>(context, executor);
  // The context holds just a bare pointer, so the adapter owns itself until cleanup.
  adapter->self_ = adapter;
  context->ev.data = adapter.get();
  context->ev.addRead = addRead;
  context->ev.delRead = delRead;
  context->ev.addWrite = addWrite;
  context->ev.delWrite = delWrite;
  context->ev.cleanup = cleanup;
  return true;
}

RedisAsio::RedisAsio(redisAsyncContext* context, const asio::any_io_executor& executor)
    : context_(context), socket_(executor, context->c.fd) {}

void RedisAsio::addRead(void* self) {
  auto* adapter = static_cast<RedisAsio*>(self);
  adapter->reading_ = true;
  adapter->await(true);
}

void RedisAsio::delRead(void* self) {
  static_cast<RedisAsio*>(self)->reading_ = false;
}

void RedisAsio::addWrite(void* self) {
  auto* adapter = static_cast<RedisAsio*>(self);
  adapter->writing_ = true;
  adapter->await(false);
}

void RedisAsio::delWrite(void* self) {
  static_cast<RedisAsio*>(self)->writing_ = false;
}

void RedisAsio::cleanup(void* self) {
  auto* adapter = static_cast<RedisAsio*>(self);
  // Wait handlers that run after this hold the adapter and see from the null that the context is
  // gone.
  adapter->context_ = nullptr;
  boost::system::error_code ignored;
  adapter->socket_.cancel(ignored);
  // hiredis closes the socket itself.
  adapter->socket_.release();
  // Last, since it destroys the adapter when no wait holds it.
  adapter->self_.reset();
}

// A wait that fires after its interest was dropped does nothing; one is kept per direction.
void RedisAsio::await(bool reading) {
  bool& waiting = reading ? waitingRead_ : waitingWrite_;
  if (waiting || context_ == nullptr) {
    return;
  }
  waiting = true;
  socket_.async_wait(reading ? asio::posix::stream_descriptor::wait_read
                             : asio::posix::stream_descriptor::wait_write,
                     [self = shared_from_this(), reading](boost::system::error_code error) {
                       (reading ? self->waitingRead_ : self->waitingWrite_) = false;
                       // A reference, so the check after the handler sees the interest as hiredis
                       // left it.
                       const bool& wanted = reading ? self->reading_ : self->writing_;
                       if (error || self->context_ == nullptr || !wanted) {
                         return;
                       }
                       if (reading) {
                         redisAsyncHandleRead(self->context_);
                       } else {
                         redisAsyncHandleWrite(self->context_);
                       }
                       // The handler may have freed the context, or dropped and taken up the
                       // interest again.
                       if (self->context_ != nullptr && wanted) {
                         // Lasting interest needs a new wait; if the handler already started one
                         // through addRead or addWrite, this returns at once.
                         self->await(reading);
                       }
                     });
}
