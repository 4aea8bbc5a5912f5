// File-system helpers of the handlers that write files (uploads, PDFs): making
// directories, fitting names to the file system's limit, and making a new
// file and its name durable before anything points to it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/error.h"

namespace kez {

// The longest file name (one path component) the usual Linux file systems
// take, in bytes.
inline constexpr size_t kMaxFileNameBytes = 255;

// Creates directory `path` and its missing parents, each with mode 0755 less
// the umask; an existing directory is fine. Fails with the system's reason,
// naming the path.
Error MakeDirs(const std::string& path);

// `name` unchanged when it has at most `max_bytes` bytes, else shortened to
// fit: the end of the stem goes and the extension (the last ".xyz", when
// there is a stem before it and the extension is short) stays. A cut never
// splits a UTF-8 character.
std::string FitFileName(std::string_view name, size_t max_bytes);

// Flushes the content of the file at `path` to the disk (fsync).
Error SyncFile(const std::string& path);
// Flushes directory `path`, so that names just made or removed in it last.
Error SyncDirectory(const std::string& path);

}  // namespace kez
