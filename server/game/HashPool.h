#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A few threads of their own for password hashing, so that the I/O threads never wait for it,
// with a bounded queue: work that finds the queue full is refused at once instead of waiting
// behind everyone else's. The threads run at a lower priority than the rest of the server.
class HashPool {
 public:
  HashPool(int threads, std::size_t queueLimit);
  ~HashPool();
  HashPool(const HashPool&) = delete;
  HashPool& operator=(const HashPool&) = delete;

  void start();
  // Queues work; false, and work is dropped, when the queue is full or the pool stopped.
  bool tryPost(std::function<void()> work);
  // Finishes the work queued so far, then stops the threads.
  void stop();

 private:
  void run();

  const int threadCount_;
  const std::size_t queueLimit_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
