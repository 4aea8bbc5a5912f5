// File-system helpers of the handlers that write files (uploads, PDFs).
#pragma once

#include <string>

namespace kez {

// Creates directory `path` and its missing parents, each with mode 0755 less
// the umask; an existing directory is fine. On failure returns false and sets
// `error` to the system's reason, naming the path.
bool MakeDirs(const std::string& path, std::string* error);

}  // namespace kez
