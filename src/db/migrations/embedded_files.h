// The files of db/migrations as the build found them, compiled into the
// program: CMake writes the definition of EmbeddedFiles from every
// db/migrations/*.sql (a new file joins at the next build). Immutable
// statics, safe from any thread.
#pragma once

#include <span>
#include <string_view>

namespace kez::migrations {

struct EmbeddedFile {
  std::string_view file_name;  // "0001_initial_schema.sql"
  std::string_view text;
};

// Every file, in the order of their names.
std::span<const EmbeddedFile> EmbeddedFiles();

}  // namespace kez::migrations
