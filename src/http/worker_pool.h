// A fixed set of threads that run handler operations, so that a handler that
// blocks (on the database, on a slow client) never holds up the I/O threads.
// Post is safe from any thread; the destructor finishes queued work and joins.
// A task that throws is reported through the log function and the thread goes
// on with the next task: an exception never ends the process from here.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace kez::http {

class WorkerPool {
 public:
  using LogFunc = std::function<void(std::string_view)>;
  explicit WorkerPool(int threads, LogFunc log = {});
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Post(std::function<void()> task);
  // True when no task is queued or running.
  bool Idle() const;

 private:
  void Loop();

  LogFunc log_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  int running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kez::http
