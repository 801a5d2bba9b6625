#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class Database;
class StoreMetrics;

// Group commit: runs queued work one after another on its own thread inside one database
// transaction per batch, commits the batch, then tells each piece of work whether its changes
// were kept once they are on disk. A reply sent from `done` is therefore always durable.
//
// The flush runs on a second thread while the commit thread goes on with the next batch:
// - a batch reaches the flush thread only after its COMMIT returned, so the flush that thread
//   starts afterwards covers it (and every batch before it); its work hears `true` only after
//   that flush succeeded;
// - batches are flushed and answered in the order they committed, so a batch that read what an
//   earlier one wrote is never answered before that one is on disk;
// - a flush that fails fails every batch it was to cover and every batch after it, and the
//   commit thread commits nothing more: what the disk holds is unknown from then on, so no
//   later reply may say it kept anything.
class CommitQueue {
 public:
  // Makes every batch committed so far durable; false when it could not. By default
  // Database::flush.
  using Flush = std::function<bool()>;

  CommitQueue(Database& db, StoreMetrics& metrics, Flush flush = {});
  ~CommitQueue();
  CommitQueue(const CommitQueue&) = delete;
  CommitQueue& operator=(const CommitQueue&) = delete;

  void start();
  void submit(std::function<void()> work, std::function<void(bool committed)> done);
  // Finishes the work queued so far, then stops the threads.
  void stop();

 private:
  struct Job {
    std::function<void()> work;
    std::function<void(bool committed)> done;
  };
  using Batch = std::vector<Job>;
  void run();
  void runFlushes();
  void finish(Batch& batch, bool kept);

  Database& db_;
  StoreMetrics& metrics_;
  Flush flush_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::thread thread_;

  std::mutex flushMutex_;
  std::condition_variable flushReady_;
  std::deque<Batch> committed_;  // committed, waiting for their flush
  bool flushStopping_ = false;
  std::thread flusher_;
  std::atomic<bool> broken_{false};  // a flush failed: nothing is kept any more
};
