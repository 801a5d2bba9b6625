#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "common/Asio.h"
#include "world/cluster/RedisAddress.h"

struct redisAsyncContext;
struct redisReply;

// One connection to Redis on a strand of the node's loop: it connects, and after a failure or a
// loss connects again after a pause that doubles up to a second. Every call and callback runs
// on the strand.
class RedisLink {
 public:
  // The reply; nullptr when the connection was lost before it came.
  using Reply = std::function<void(redisReply*)>;

  // up runs after each connect.
  RedisLink(boost::asio::strand<boost::asio::io_context::executor_type> strand,
            RedisAddress address, std::function<void()> up);
  ~RedisLink();  // closes without calling back
  RedisLink(const RedisLink&) = delete;
  RedisLink& operator=(const RedisLink&) = delete;

  void open();
  bool connected() const { return connected_; }
  // Sends the command; while not connected, answers nullptr at once.
  void command(const std::vector<std::string>& words, Reply reply);
  // Sends SUBSCRIBE; each confirmation and each message of the channels reaches onMessage.
  void subscribe(const std::vector<std::string>& channels, Reply onMessage);

 private:
  static void onConnect(const redisAsyncContext* context, int status);
  static void onDisconnect(const redisAsyncContext* context, int status);
  static void onReply(redisAsyncContext* context, void* reply, void* privdata);
  static void onSubscribed(redisAsyncContext* context, void* reply, void* privdata);

  // False when hiredis refused the command, whose callback then never runs.
  bool send(const std::vector<std::string>& words,
            void (*callback)(redisAsyncContext*, void*, void*), void* privdata);
  void lost();

  boost::asio::strand<boost::asio::io_context::executor_type> strand_;
  const RedisAddress address_;
  const std::function<void()> up_;
  boost::asio::steady_timer retry_;
  std::chrono::milliseconds pause_;
  redisAsyncContext* context_ = nullptr;
  bool connected_ = false;
  bool closing_ = false;
  Reply subscription_;
};
