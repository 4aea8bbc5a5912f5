// A cancellation context for one unit of work (one HTTP request, typically).
// The owner cancels it from any thread, for example when the client goes
// away; work that runs under it registers what to do on cancellation (the
// data layer kills the running statement) and returns Err() afterwards.
// Thread-safe. A context must outlive every registration made on it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "core/error.h"

namespace kez {

class Context;

// Keeps a cancel callback registered while alive. Destroying it unregisters
// the callback and waits for it when it is running on another thread, so what
// the callback uses may be freed afterwards.
class CancelRegistration {
 public:
  CancelRegistration() = default;
  CancelRegistration(CancelRegistration&& other) noexcept;
  CancelRegistration& operator=(CancelRegistration&& other) noexcept;
  ~CancelRegistration();

  bool Active() const { return context_ != nullptr; }

 private:
  friend class Context;
  CancelRegistration(const Context* context, uint64_t id) : context_(context), id_(id) {}
  const Context* context_ = nullptr;
  uint64_t id_ = 0;
};

class Context {
 public:
  Context() = default;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // A context that is never cancelled; Cancel() on it does nothing.
  static Context& Background();

  // Cancels the context: Done() turns true, Err() returns Canceled() and the
  // registered callbacks run once, on this thread. Later calls do nothing.
  void Cancel();

  bool Done() const;
  // Ok while the context runs, Canceled() once it is cancelled.
  Error Err() const;

  // Runs f once when the context is cancelled; at once, on this thread, when
  // it already is. f must be quick and must not call this context.
  [[nodiscard]] CancelRegistration OnCancel(std::function<void()> f) const;

 private:
  friend class CancelRegistration;
  void Unregister(uint64_t id) const;

  bool cancellable_ = true;
  mutable std::mutex mu_;
  std::atomic<bool> done_ = false;  // read without the lock, so Done() is cheap
  mutable uint64_t next_id_ = 1;
  mutable std::vector<std::pair<uint64_t, std::function<void()>>> callbacks_;
};

}  // namespace kez
