/*
 * Runs posted tasks on a fixed set of threads that share one mutex-guarded queue. Post queues a
 * task and wakes one thread, and Loop runs tasks in order, counting them in running_. The
 * destructor sets stopping_, wakes all threads and joins them.
 */
#include "http/worker_pool.h"

#include <cstdio>
#include <exception>
#include <string>

namespace kez::http {

WorkerPool::WorkerPool(int threads, LogFunc log) : log_(std::move(log)) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Loop(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(task));
  }
  cv_.notify_one();
}

bool WorkerPool::Idle() const {
  std::lock_guard lock(mu_);
  return queue_.empty() && running_ == 0;
}

void WorkerPool::Loop() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // This is reached only when stopping, so threads exit after the queue is drained and queued
      // work still runs before the join.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
      ++running_;
    }
    std::string failure;
    try {
      task();
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "unknown exception";
    }
    // Dropped here, so whatever the task held is released before it counts as done.
    task = nullptr;
    if (!failure.empty()) {
      std::string line = "worker task failed: " + failure;
      if (log_) {
        log_(line);
      } else {
        std::fprintf(stderr, "%s\n", line.c_str());
      }
    }
    // running_ drops only after the task is released and any failure is logged, so Idle does not
    // report true too early.
    std::lock_guard lock(mu_);
    --running_;
  }
}

}  // namespace kez::http
