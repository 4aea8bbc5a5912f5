// Reads a request body piece by piece, for routes whose bodies may be too big
// to hold in memory. Used by the one request thread.
#pragma once

#include <cstddef>

#include "core/error.h"

namespace kez::http {

class BodyReader {
 public:
  virtual ~BodyReader() = default;
  // Puts up to `len` bytes into `buf` and returns how many: 0 at the end of
  // the body, an error when the client failed or went away.
  virtual Result<size_t> Read(char* buf, size_t len) = 0;
};

}  // namespace kez::http
