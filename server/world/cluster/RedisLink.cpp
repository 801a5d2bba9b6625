/*
 * Keeps one hiredis connection running on a strand and turns its C callbacks into calls on the
 * RedisLink that owns it. An attempt starts in open and its outcome arrives in onConnect; a failed
 * attempt or a later loss goes through lost, whose timer leads back to open. A command's callback
 * travels through hiredis on the heap and is freed after its one reply, while the subscription's
 * stays in the link because it answers many times. hiredis frees a failed or lost context itself,
 * so context_ is cleared before that happens.
 */
#include "world/cluster/RedisLink.h"

#include <hiredis/async.h>

#include <spdlog/spdlog.h>
#include <memory>

#include "world/cluster/RedisAsio.h"

namespace {

constexpr std::chrono::milliseconds kFirstPause{50};
constexpr std::chrono::milliseconds kLongestPause{1000};

}  // namespace

RedisLink::RedisLink(boost::asio::strand<boost::asio::io_context::executor_type> strand,
                     RedisAddress address, std::function<void()> up)
    : strand_(std::move(strand)),
      address_(std::move(address)),
      up_(std::move(up)),
      retry_(strand_),
      pause_(kFirstPause) {}

RedisLink::~RedisLink() {
  // Set first because onDisconnect looks at it too, and would otherwise start the retry timer of a
  // link that is being destroyed.
  closing_ = true;
  if (context_ != nullptr) {
    // Runs every callback still waiting with no reply; closing_ keeps them quiet.
    redisAsyncFree(context_);
  }
}

void RedisLink::open() {
  redisAsyncContext* context = redisAsyncConnect(address_.host.c_str(), address_.port);
  if (context == nullptr || context->err != 0 ||
      !RedisAsio::attach(context, boost::asio::any_io_executor(strand_))) {
    spdlog::error("redis {}:{}: {}", address_.host, address_.port,
                  context == nullptr ? "out of memory" : context->errstr);
    if (context != nullptr) {
      redisAsyncFree(context);
    }
    lost();
    return;
  }
  // The static callbacks find their link through data. The context has to be attached to the loop
  // before the connect callback is set, since hiredis then asks for the write event that reports
  // the connection.
  context->data = this;
  context_ = context;
  redisAsyncSetConnectCallback(context, onConnect);
  redisAsyncSetDisconnectCallback(context, onDisconnect);
}

void RedisLink::onConnect(const redisAsyncContext* context, int status) {
  auto* link = static_cast<RedisLink*>(context->data);
  if (status != REDIS_OK) {
    // hiredis frees the context after this returns.
    link->context_ = nullptr;
    link->lost();
    return;
  }
  link->connected_ = true;
  link->pause_ = kFirstPause;
  link->up_();
}

void RedisLink::onDisconnect(const redisAsyncContext* context, int) {
  auto* link = static_cast<RedisLink*>(context->data);
  link->context_ = nullptr;
  link->connected_ = false;
  link->subscription_ = nullptr;
  if (link->closing_) {
    return;
  }
  spdlog::error("redis {}:{}: connection lost", link->address_.host, link->address_.port);
  link->lost();
}

void RedisLink::lost() {
  if (closing_) {
    return;
  }
  retry_.expires_after(pause_);
  // The pauses run 50, 100, 200, 400, 800 and then 1000 ms, as 1600 is cut to the limit; onConnect
  // goes back to 50.
  pause_ = std::min(pause_ * 2, kLongestPause);
  retry_.async_wait([this](boost::system::error_code error) {
    if (!error) {
      open();
    }
  });
}

void RedisLink::command(const std::vector<std::string>& words, Reply reply) {
  if (!connected_) {
    reply(nullptr);
    return;
  }
  auto* waiting = new Reply(std::move(reply));
  // hiredis refuses commands while it tears a connection down, and it runs the waiting callbacks
  // before onDisconnect, so a command sent from one of them can get here with connected_ still
  // true.
  if (!send(words, onReply, waiting)) {
    const std::unique_ptr<Reply> answer(waiting);
    (*answer)(nullptr);
  }
}

void RedisLink::subscribe(const std::vector<std::string>& channels, Reply onMessage) {
  std::vector<std::string> words = {"SUBSCRIBE"};
  words.insert(words.end(), channels.begin(), channels.end());
  subscription_ = std::move(onMessage);
  send(words, onSubscribed, this);
}

bool RedisLink::send(const std::vector<std::string>& words,
                     void (*callback)(redisAsyncContext*, void*, void*), void* privdata) {
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  for (const std::string& word : words) {
    argv.push_back(word.data());
    lengths.push_back(word.size());
  }
  return redisAsyncCommandArgv(context_, callback, privdata, static_cast<int>(argv.size()),
                               argv.data(), lengths.data()) == REDIS_OK;
}

void RedisLink::onReply(redisAsyncContext* context, void* reply, void* privdata) {
  const std::unique_ptr<Reply> answer(static_cast<Reply*>(privdata));
  if (!static_cast<RedisLink*>(context->data)->closing_) {
    (*answer)(static_cast<redisReply*>(reply));
  }
}

void RedisLink::onSubscribed(redisAsyncContext*, void* reply, void* privdata) {
  auto* link = static_cast<RedisLink*>(privdata);
  // A null reply means the connection is ending; onMessage is not told, and subscribing again is
  // left to up.
  if (reply != nullptr && link->subscription_) {
    link->subscription_(static_cast<redisReply*>(reply));
  }
}
