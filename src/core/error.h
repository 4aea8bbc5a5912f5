// Errors are values returned beside results; nothing in the data layer
// throws. An empty Error means success. The distinguished errors (NoRows,
// Canceled, Busy) are recognised by identity, so a message that merely reads the
// same never passes for them. Errors are immutable and cheap to copy, and so
// safe to pass between threads.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace kez {

class Error {
 public:
  // Success.
  Error() = default;
  // A failure with a message and, for errors of the database server or the
  // client library, their error number (0 otherwise).
  explicit Error(std::string message, int code = 0)
      : rep_(std::make_shared<const Rep>(Rep{std::move(message), code})) {}

  bool ok() const { return rep_ == nullptr; }
  const std::string& message() const;
  int code() const { return rep_ ? rep_->code : 0; }

  // Identity: true only for copies of the same error value.
  friend bool operator==(const Error& a, const Error& b) { return a.rep_ == b.rep_; }

 private:
  struct Rep {
    std::string message;
    int code;
  };
  std::shared_ptr<const Rep> rep_;
};

// A one-row statement found no row.
const Error& NoRows();
// The context of a statement was cancelled before it finished.
const Error& Canceled();
// No database connection came free within the pool's acquire deadline: every
// connection is busy, so the request is turned away rather than queued.
const Error& Busy();

// A value and the error beside it; the value is meaningful only when the
// error is ok. Unpacks with structured bindings: auto [rows, err] = ...
template <class T>
struct Result {
  T value{};
  Error error;
};

}  // namespace kez
