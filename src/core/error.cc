/*
 * Keeps the distinguished errors as function-local statics, so every call returns the same Rep and
 * comparison by identity recognises them.
 */
#include "core/error.h"

namespace kez {

const std::string& Error::message() const {
  static const std::string kEmpty;
  // A success has no Rep, so its message is the shared empty string.
  return rep_ ? rep_->message : kEmpty;
}

const Error& NoRows() {
  static const Error kNoRows("no rows in result set");
  return kNoRows;
}

const Error& Canceled() {
  static const Error kCanceled("context canceled");
  return kCanceled;
}

const Error& Busy() {
  static const Error kBusy("the database is busy: no connection came free in time; try again shortly");
  return kBusy;
}

}  // namespace kez
