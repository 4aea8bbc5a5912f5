/*
 * Turns the embedded migration files into Migration values: each file name is checked and parsed
 * into a version and name, each version must equal the file's position plus one, and each text is
 * split into statements. The first bad file stops the work, and its error is returned in place of
 * the list.
 */
#include "db/migrations/migration.h"

#include "db/migrations/statement_splitter.h"

namespace kez::migrations {

Result<FileName> ParseFileName(std::string_view file_name) {
  Result<FileName> out;
  constexpr std::string_view kSuffix = ".sql";
  constexpr size_t kDigits = 4;
  auto bad = [&] {
    out.error = Error("migration file name \"" + std::string(file_name) +
                      "\" is not NNNN_name.sql (four digits, '_', then a-z, 0-9 or '_')");
    return out;
  };
  // A name must have at least one character: "0001_.sql" is exactly nine characters and fails
  // here. This check also makes sure that index kDigits exists.
  if (file_name.size() <= kDigits + 1 + kSuffix.size() || !file_name.ends_with(kSuffix) ||
      file_name[kDigits] != '_') {
    return bad();
  }
  int version = 0;
  for (size_t i = 0; i < kDigits; ++i) {
    char c = file_name[i];
    if (c < '0' || c > '9') return bad();
    // Digits accumulate left to right: "0042" gives 0, 0, 4, 42.
    version = version * 10 + (c - '0');
  }
  // The name lies between the '_' and ".sql": "0001_initial_schema.sql" yields "initial_schema".
  std::string_view name = file_name.substr(kDigits + 1, file_name.size() - kDigits - 1 - kSuffix.size());
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return bad();
  }
  out.value = {version, std::string(name)};
  return out;
}

Result<std::vector<Migration>> FromFiles(std::span<const EmbeddedFile> files) {
  Result<std::vector<Migration>> out;
  for (const EmbeddedFile& file : files) {
    auto [parsed, name_err] = ParseFileName(file.file_name);
    if (!name_err.ok()) {
      out.error = name_err;
      return out;
    }
    // A duplicate, a gap or an out-of-order file fails: a second "0001" is expected to be 2.
    int expected = static_cast<int>(out.value.size()) + 1;
    if (parsed.version != expected) {
      out.error = Error("migration " + std::string(file.file_name) + " should be number " +
                        std::to_string(expected) + ": the files are numbered 0001, 0002... without gaps");
      return out;
    }
    auto [statements, split_err] = SplitStatements(file.text);
    if (!split_err.ok()) {
      out.error = Error("migration " + std::string(file.file_name) + ": " + split_err.message());
      return out;
    }
    out.value.push_back({parsed.version, std::move(parsed.name), std::move(statements)});
  }
  return out;
}

Result<std::vector<Migration>> Known() { return FromFiles(EmbeddedFiles()); }

}  // namespace kez::migrations
