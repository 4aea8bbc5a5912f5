/*
 * Keeps a body in an unnamed temporary file, appends to it with writes retried on EINTR, then
 * hands it to a reader that reads it back from offset zero. Create makes the file with mkstemp and
 * unlinks it at once. The descriptor is closed when the spool is destroyed, which happens when the
 * reader that owns it goes.
 */
#include "http/spooled_body.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace kez::http {

class SpooledBodyReader : public BodyReader {
 public:
  explicit SpooledBodyReader(std::unique_ptr<SpooledBody> spool) : spool_(std::move(spool)) {}
  Result<size_t> Read(char* buf, size_t len) override {
    for (;;) {
      // pread keeps its own offset, so reading does not depend on the file position Write left
      // behind.
      ssize_t n = ::pread(spool_->fd_, buf, len, static_cast<off_t>(offset_));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return {0, Error(std::string("reading the spooled body: ") + std::strerror(errno))};
      offset_ += static_cast<size_t>(n);
      // A count of 0 means the end of the body has been reached.
      return {static_cast<size_t>(n), {}};
    }
  }

 private:
  std::unique_ptr<SpooledBody> spool_;
  size_t offset_ = 0;
};

Result<std::unique_ptr<SpooledBody>> SpooledBody::Create(const std::string& dir) {
  std::error_code ec;
  std::string base = dir.empty() ? std::filesystem::temp_directory_path(ec).string() : dir;
  if (base.empty()) base = "/tmp";
  std::string path = base + "/kez-body-XXXXXX";
  // mkstemp replaces the trailing XXXXXX in place, so it needs a writable copy that ends in NUL.
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0)
    return {nullptr, Error(std::string("spooling a body in ") + base + ": " + std::strerror(errno))};
  ::unlink(name.data());
  return {std::unique_ptr<SpooledBody>(new SpooledBody(fd)), {}};
}

SpooledBody::~SpooledBody() { ::close(fd_); }

Error SpooledBody::Write(const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd_, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return Error(std::string("spooling a body: ") + std::strerror(errno));
    data += w;
    n -= static_cast<size_t>(w);
    size_ += static_cast<size_t>(w);
  }
  return {};
}

std::unique_ptr<BodyReader> SpooledBody::Reader(std::unique_ptr<SpooledBody> spool) {
  return std::make_unique<SpooledBodyReader>(std::move(spool));
}

}  // namespace kez::http
