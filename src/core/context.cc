/*
 * Implements cancellation: Cancel sets done_ and runs the registered callbacks under mu_, OnCancel
 * adds a callback or runs it at once, and a CancelRegistration removes its callback through
 * Unregister when it is destroyed or assigned over. Because Cancel and Unregister both hold mu_, a
 * registration's destructor waits while its callback is running.
 */
#include "core/context.h"

#include <utility>

namespace kez {

CancelRegistration::CancelRegistration(CancelRegistration&& other) noexcept
    : context_(std::exchange(other.context_, nullptr)), id_(std::exchange(other.id_, 0)) {}

CancelRegistration& CancelRegistration::operator=(CancelRegistration&& other) noexcept {
  if (this != &other) {
    // Drops the callback this registration held before taking over the other's.
    if (context_) context_->Unregister(id_);
    context_ = std::exchange(other.context_, nullptr);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

CancelRegistration::~CancelRegistration() {
  if (context_) context_->Unregister(id_);
}

Context& Context::Background() {
  // Allocated once and never freed, so it stays valid for the whole run of the program.
  static Context* background = [] {
    auto* c = new Context;
    c->cancellable_ = false;
    return c;
  }();
  return *background;
}

void Context::Cancel() {
  // The background context returns here without taking the lock.
  if (!cancellable_) return;
  // Callbacks run under the lock so that unregistering waits for a running
  // one: what a callback touches stays valid until it has finished.
  std::lock_guard lock(mu_);
  // A second Cancel finds done_ set and returns, so each callback runs only once.
  if (done_) return;
  done_.store(true, std::memory_order_release);
  // The list is moved out and the member cleared, so a late Unregister finds nothing to erase.
  auto callbacks = std::move(callbacks_);
  callbacks_.clear();
  for (auto& [id, f] : callbacks) f();
}

bool Context::Done() const { return done_.load(std::memory_order_acquire); }

Error Context::Err() const { return Done() ? Canceled() : Error(); }

CancelRegistration Context::OnCancel(std::function<void()> f) const {
  if (!cancellable_) return {};
  std::lock_guard lock(mu_);
  // Checked under the lock, so a callback cannot be added after Cancel has taken the list and then
  // never run.
  if (done_) {
    f();
    return {};
  }
  // Ids start at 1; 0 is what an empty registration holds.
  uint64_t id = next_id_++;
  callbacks_.emplace_back(id, std::move(f));
  return CancelRegistration(this, id);
}

void Context::Unregister(uint64_t id) const {
  std::lock_guard lock(mu_);
  // An id not found, because its callback already ran in Cancel, is ignored.
  for (auto it = callbacks_.begin(); it != callbacks_.end(); ++it) {
    if (it->first == id) {
      callbacks_.erase(it);
      return;
    }
  }
}

}  // namespace kez
