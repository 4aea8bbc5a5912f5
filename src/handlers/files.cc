#include "handlers/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kez {
namespace {

// Extensions longer than this are part of the name rather than a type.
constexpr size_t kMaxExtensionBytes = 16;

// The first `max_bytes` bytes of `s`, less a UTF-8 character that would be split.
std::string_view CutUTF8(std::string_view s, size_t max_bytes) {
  if (s.size() <= max_bytes) return s;
  size_t end = max_bytes;
  // Back up over continuation bytes (10xxxxxx) to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return s.substr(0, end);
}

Error Sync(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return Error("open " + path + ": " + std::strerror(errno));
  Error result;
  if (::fsync(fd) != 0) result = Error("fsync " + path + ": " + std::strerror(errno));
  ::close(fd);
  return result;
}

}  // namespace

Error MakeDirs(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
      return Error("mkdir " + prefix + ": " + std::strerror(errno));
    }
    if (slash == std::string::npos) break;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return Error("mkdir " + path + ": not a directory");
  return {};
}

std::string FitFileName(std::string_view name, size_t max_bytes) {
  if (name.size() <= max_bytes) return std::string(name);
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0 && name.size() - dot <= kMaxExtensionBytes &&
      name.size() - dot < max_bytes) {
    std::string_view extension = name.substr(dot);
    return std::string(CutUTF8(name.substr(0, dot), max_bytes - extension.size())) + std::string(extension);
  }
  return std::string(CutUTF8(name, max_bytes));
}

Error SyncFile(const std::string& path) { return Sync(path, O_RDONLY); }

Error SyncDirectory(const std::string& path) { return Sync(path, O_RDONLY | O_DIRECTORY); }

}  // namespace kez
