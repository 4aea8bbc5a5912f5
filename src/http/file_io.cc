#include "http/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kez::http {
namespace {

// The copy buffer when the kernel cannot copy by itself.
constexpr size_t kCopyChunk = 256 << 10;

}  // namespace

std::string SystemError() { return std::strerror(errno); }

bool WriteAll(int fd, std::string_view data, std::string* error) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = SystemError();
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Copies the first `size` bytes of `in` to `out`, in the kernel when it can.
bool CopyFile(int in, int out, int64_t size, std::string* error) {
  off_t offset = 0;
  while (offset < size) {
    ssize_t n = ::copy_file_range(in, &offset, out, nullptr, static_cast<size_t>(size - offset), 0);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
      *error = SystemError();
      return false;
    }
    break;  // not offered here: copy through user space
  }
  std::string buf(kCopyChunk, '\0');
  while (offset < size) {
    const int64_t want = std::min<int64_t>(static_cast<int64_t>(buf.size()), size - offset);
    ssize_t n = ::pread(in, buf.data(), static_cast<size_t>(want), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? SystemError() : "temporary file ended early";
      return false;
    }
    if (!WriteAll(out, std::string_view(buf.data(), static_cast<size_t>(n)), error)) return false;
    offset += n;
  }
  return true;
}

// An anonymous file in `dir`: an O_TMPFILE one where the file system offers
// it (it can later be linked into place), else a named one removed at once.
int OpenTempFile(const std::string& dir_option, bool* linkable, std::string* error) {
  std::string dir = dir_option;
  if (dir.empty()) {
    const char* env = std::getenv("TMPDIR");
    dir = env && *env ? env : "/tmp";
  }
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd >= 0) {
    *linkable = true;
    return fd;
  }
  std::string name = dir + "/.upload-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = "multipart: cannot store upload: " + SystemError();
    return -1;
  }
  ::unlink(name.c_str());
  *linkable = false;
  return fd;
}

}  // namespace kez::http
