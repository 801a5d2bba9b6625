#include "game/store/CommitQueue.h"

#include "game/store/Database.h"
#include "game/store/StoreMetrics.h"

namespace {
constexpr std::size_t kMaxBatch = 512;
}

CommitQueue::CommitQueue(Database& db, StoreMetrics& metrics, Flush flush)
    : db_(db), metrics_(metrics), flush_(std::move(flush)) {
  if (!flush_) {
    flush_ = [&db] { return db.flush(); };
  }
}

CommitQueue::~CommitQueue() {
  stop();
}

void CommitQueue::start() {
  std::lock_guard lock(mutex_);
  if (!thread_.joinable()) {
    stopping_ = false;
    {
      std::lock_guard flushLock(flushMutex_);
      flushStopping_ = false;
    }
    flusher_ = std::thread([this] { runFlushes(); });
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
  {
    std::lock_guard lock(flushMutex_);
    flushStopping_ = true;
  }
  flushReady_.notify_one();
  if (flusher_.joinable()) {
    flusher_.join();
  }
}

void CommitQueue::run() {
  for (;;) {
    Batch batch;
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
    bool committed = !broken_ && db_.beginBatch();
    if (committed) {
      for (Job& job : batch) {
        job.work();
        // What the work held goes here, not on the flush thread, which the replies wait for.
        job.work = nullptr;
      }
      committed = db_.endBatch();
    }
    if (!committed) {
      // Answered here, before the next batch runs: a store drops its copies in memory when told
      // that a batch was not kept, and the next batch must not read them.
      finish(batch, false);
      continue;
    }
    {
      std::lock_guard lock(flushMutex_);
      committed_.push_back(std::move(batch));
    }
    flushReady_.notify_one();
  }
}

void CommitQueue::runFlushes() {
  for (;;) {
    std::deque<Batch> batches;
    {
      std::unique_lock lock(flushMutex_);
      flushReady_.wait(lock, [this] { return flushStopping_ || !committed_.empty(); });
      if (committed_.empty()) {
        return;
      }
      batches.swap(committed_);
    }
    // Every batch taken here had committed before this flush starts, so it covers them all.
    bool kept = !broken_ && flush_();
    if (!kept) {
      broken_ = true;
    }
    for (Batch& batch : batches) {
      finish(batch, kept);
    }
  }
}

void CommitQueue::finish(Batch& batch, bool kept) {
  metrics_.committed(batch.size(), kept);
  for (Job& job : batch) {
    job.done(kept);
  }
}
