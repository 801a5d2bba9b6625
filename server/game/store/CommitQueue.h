#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class Database;
class StoreMetrics;

// Group commit: runs queued work one after another on its own thread inside one database
// transaction per batch, commits the batch with a single flush, then tells each piece of work
// whether its changes were kept. A reply sent from `done` is therefore always durable.
class CommitQueue {
 public:
  CommitQueue(Database& db, StoreMetrics& metrics) : db_(db), metrics_(metrics) {}
  ~CommitQueue();
  CommitQueue(const CommitQueue&) = delete;
  CommitQueue& operator=(const CommitQueue&) = delete;

  void start();
  void submit(std::function<void()> work, std::function<void(bool committed)> done);
  // Finishes the work queued so far, then stops the thread.
  void stop();

 private:
  struct Job {
    std::function<void()> work;
    std::function<void(bool committed)> done;
  };
  void run();

  Database& db_;
  StoreMetrics& metrics_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::thread thread_;
};
