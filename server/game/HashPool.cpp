#include "game/HashPool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace {
// The hashing threads yield the processor to the I/O and commit threads: under a flood of
// logins it is the logins that wait, not the game. They hold no lock that those threads need
// while they hash, so a slow one holds up nobody else.
constexpr int kNice = 10;
}  // namespace

HashPool::HashPool(int threads, std::size_t queueLimit)
    : threadCount_(std::max(1, threads)), queueLimit_(queueLimit) {}

HashPool::~HashPool() {
  stop();
}

void HashPool::start() {
  std::lock_guard lock(mutex_);
  if (!threads_.empty()) {
    return;
  }
  stopping_ = false;
  for (int i = 0; i < threadCount_; ++i) {
    threads_.emplace_back([this] { run(); });
  }
}

bool HashPool::tryPost(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || threads_.empty() || queue_.size() >= queueLimit_) {
      return false;
    }
    queue_.push_back(std::move(work));
  }
  ready_.notify_one();
  return true;
}

void HashPool::stop() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    threads.swap(threads_);
  }
  ready_.notify_all();
  for (std::thread& thread : threads) {
    thread.join();
  }
}

void HashPool::run() {
  // Linux keeps a nice level per thread; where this fails the pool runs at the usual priority.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kNice);
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) {
        return;
      }
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
  }
}
