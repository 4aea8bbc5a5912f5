// SpooledBody: the body of a streaming route, kept in a temporary file while
// it arrives on the connection's I/O thread, then read back by the handler
// on its worker. The file is unlinked as soon as it is made, so it never has
// a name: a crash or SIGKILL leaves nothing behind and there is nothing to
// clean. One session writes it, then one worker reads it; not shared.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "core/error.h"
#include "http/body_reader.h"

namespace kez::http {

class SpooledBody {
 public:
  // A new, empty spool in `dir` (the system's temporary directory when empty).
  static Result<std::unique_ptr<SpooledBody>> Create(const std::string& dir);
  ~SpooledBody();
  SpooledBody(const SpooledBody&) = delete;
  SpooledBody& operator=(const SpooledBody&) = delete;

  // Appends `n` bytes.
  Error Write(const char* data, size_t n);
  size_t size() const { return size_; }
  // The body from its start, for the handler; the reader owns the spool.
  static std::unique_ptr<BodyReader> Reader(std::unique_ptr<SpooledBody> spool);

 private:
  explicit SpooledBody(int fd) : fd_(fd) {}
  friend class SpooledBodyReader;
  int fd_;
  size_t size_ = 0;
};

}  // namespace kez::http
