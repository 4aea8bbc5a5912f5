/*
 * Runs callbacks once when a cancellation is raised. Subscribe stores a callback under a fresh
 * token, or runs it at once and returns -1 if the signal has already been raised. Raise runs all
 * stored callbacks, and only the first call does anything.
 */
#include "http/request.h"

namespace kez::http {

int CancelSignal::Subscribe(std::function<void()> fn) {
  std::unique_lock lock(mu_);
  if (cancelled_.load()) {
    lock.unlock();
    fn();
    return -1;
  }
  int token = next_++;
  subscribers_.emplace(token, std::move(fn));
  return token;
}

void CancelSignal::Unsubscribe(int token) {
  std::lock_guard lock(mu_);
  subscribers_.erase(token);
}

void CancelSignal::Raise() {
  std::map<int, std::function<void()>> to_run;
  {
    std::lock_guard lock(mu_);
    // The flag is set under the same mutex that Subscribe checks it under, so a callback is either
    // stored before this swap or run by Subscribe itself, never lost.
    if (cancelled_.exchange(true)) return;
    to_run.swap(subscribers_);
  }
  // The callbacks run after the lock is released, so one may call Subscribe or Unsubscribe without
  // deadlocking.
  for (auto& [token, fn] : to_run) fn();
}

}  // namespace kez::http
