#include "game/store/CommitQueue.h"

#include <vector>

#include "game/store/Database.h"
#include "game/store/StoreMetrics.h"

namespace {
constexpr std::size_t kMaxBatch = 512;
}

CommitQueue::~CommitQueue() {
  stop();
}

void CommitQueue::start() {
  std::lock_guard lock(mutex_);
  if (!thread_.joinable()) {
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
  }
}

void CommitQueue::submit(std::function<void()> work, std::function<void(bool committed)> done) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(work), std::move(done)});
  }
  ready_.notify_one();
}

void CommitQueue::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_one();
  if (thread_.joinable()) {
    thread_.join();
  }
}

void CommitQueue::run() {
  std::vector<Job> batch;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) {
        return;
      }
      while (!queue_.empty() && batch.size() < kMaxBatch) {
        batch.push_back(std::move(queue_.front()));
        queue_.pop_front();
      }
    }
    bool committed = db_.beginBatch();
    if (committed) {
      for (Job& job : batch) {
        job.work();
      }
      committed = db_.endBatch();
    }
    metrics_.committed(batch.size(), committed);
    for (Job& job : batch) {
      job.done(committed);
    }
    batch.clear();
  }
}
