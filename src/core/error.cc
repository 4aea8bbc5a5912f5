#include "core/error.h"

namespace kez {

const std::string& Error::message() const {
  static const std::string empty;
  return rep_ ? rep_->message : empty;
}

const Error& NoRows() {
  static const Error no_rows("no rows in result set");
  return no_rows;
}

const Error& Canceled() {
  static const Error canceled("context canceled");
  return canceled;
}

}  // namespace kez
