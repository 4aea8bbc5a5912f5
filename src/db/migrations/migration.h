// A migration: one numbered file of db/migrations, the statements that move
// a database from the version before it to its own. Files are named
// NNNN_name.sql (four digits, then lower-case letters, digits and '_'),
// numbered from 0001 without gaps, and never change once released: a change
// to the schema is a new file. Each file ends by recording itself in
// schema_migrations, so that loading the files by hand leaves the same record
// as the migrator. Pure functions, thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "db/migrations/embedded_files.h"

namespace kez::migrations {

struct Migration {
  int version = 0;   // 1 for 0001_...
  std::string name;  // "initial_schema"
  std::vector<std::string> statements;
};

struct FileName {
  int version = 0;
  std::string name;
};

// The version and name in a file name such as "0001_initial_schema.sql"; an
// error for any other form.
Result<FileName> ParseFileName(std::string_view file_name);

// The migrations of these files: each name parsed, each text split into
// statements, numbered 1, 2, 3... in the given order. The first fault found
// is the error, naming its file.
Result<std::vector<Migration>> FromFiles(std::span<const EmbeddedFile> files);

// The migrations compiled into this program (FromFiles of EmbeddedFiles).
Result<std::vector<Migration>> Known();

}  // namespace kez::migrations
