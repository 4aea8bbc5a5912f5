#include "db/driver/query_killer.h"

#include <pthread.h>
#include <signal.h>

#include <utility>

namespace kez {

void QueryKiller::Ticket::Wait() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [this] { return done_; });
}

QueryKiller::QueryKiller(std::function<void(unsigned long)> kill)
    : kill_(std::move(kill)), thread_([this] { Run(); }) {}

QueryKiller::~QueryKiller() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_one();
  thread_.join();
}

std::shared_ptr<QueryKiller::Ticket> QueryKiller::Request(unsigned long thread_id) {
  auto ticket = std::make_shared<Ticket>();
  {
    std::lock_guard lock(mu_);
    queue_.emplace_back(thread_id, ticket);
  }
  cv_.notify_one();
  return ticket;
}

void QueryKiller::Run() {
  // Signals are for the threads the program set up to take them: this one,
  // started whenever a pool is opened, must never be picked to receive one.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  std::unique_lock lock(mu_);
  for (;;) {
    cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing left to send
    auto [thread_id, ticket] = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    kill_(thread_id);
    {
      std::lock_guard done(ticket->mu_);
      ticket->done_ = true;
    }
    ticket->cv_.notify_all();
    lock.lock();
  }
}

}  // namespace kez
