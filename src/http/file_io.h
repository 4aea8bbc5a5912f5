// The file work behind uploads: whole writes, copies in the kernel where it
// can, anonymous temporary files; failures as the system's reason. Safe from
// any thread (each call works on the descriptors it is given).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kez::http {

// The system's text for errno.
std::string SystemError();
// Writes all of data; false with the reason in `error` on failure.
bool WriteAll(int fd, std::string_view data, std::string* error);
// Copies the first `size` bytes of `in` to `out`, in the kernel when it can.
bool CopyFile(int in, int out, int64_t size, std::string* error);
// An anonymous file in `dir` ($TMPDIR or /tmp when empty): an O_TMPFILE one
// where the file system offers it (it can later be linked into place, and
// *linkable is set), else a named one removed at once. -1 on failure.
int OpenTempFile(const std::string& dir, bool* linkable, std::string* error);

}  // namespace kez::http
