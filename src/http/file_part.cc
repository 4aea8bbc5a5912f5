/*
 * Owns one uploaded file's content, held in memory or in a temporary file descriptor, and saves it
 * under a new name. When the descriptor is an O_TMPFILE one, SaveAs first tries to link it into
 * place through /proc. Otherwise it creates the file exclusively and writes or copies the bytes.
 */
#include "http/file_part.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "http/file_io.h"

namespace kez::http {

FilePart::~FilePart() {
  if (fd_ >= 0) ::close(fd_);
}

FilePart::FilePart(FilePart&& other) noexcept { *this = std::move(other); }

FilePart& FilePart::operator=(FilePart&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    field_name_ = std::move(other.field_name_);
    filename_ = std::move(other.filename_);
    content_type_ = std::move(other.content_type_);
    size_ = other.size_;
    memory_ = std::move(other.memory_);
    // Leaving -1 in the source keeps its destructor from closing the descriptor that this part now
    // owns.
    fd_ = std::exchange(other.fd_, -1);
    linkable_ = other.linkable_;
  }
  return *this;
}

FilePart::SaveResult FilePart::SaveAs(const std::string& path, std::string* error) const {
  if (fd_ >= 0 && linkable_) {
    std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return SaveResult::kSaved;
    if (errno == EEXIST) return SaveResult::kExists;
    // Another file system, or no /proc: copy below.
  }
  int out = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) {
    if (errno == EEXIST) return SaveResult::kExists;
    *error = SystemError();
    return SaveResult::kCreateFailed;
  }
  bool ok = fd_ < 0 ? WriteAll(out, memory_, error) : CopyFile(fd_, out, size_, error);
  // A failed close is reported only when the writes succeeded, so an earlier write error keeps its
  // own reason.
  if (::close(out) != 0 && ok) {
    *error = SystemError();
    ok = false;
  }
  return ok ? SaveResult::kSaved : SaveResult::kWriteFailed;
}

}  // namespace kez::http
