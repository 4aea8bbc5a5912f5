// The migration files: their names, their numbering, and the files compiled
// into the program being the ones in db/migrations, each recording itself.
#include "db/migrations/migration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_database.h"

namespace kez::migrations {
namespace {

struct NameCase {
  std::string file_name;
  int version;  // 0: refused
  std::string name;
};

TEST(MigrationFileName, ParsesNumberAndName) {
  const NameCase cases[] = {
      {"0001_initial_schema.sql", 1, "initial_schema"},
      {"0002_sale_links.sql", 2, "sale_links"},
      {"0010_add_2_columns.sql", 10, "add_2_columns"},
      {"1234_x.sql", 1234, "x"},
      {"001_short_number.sql", 0, ""},
      {"00001_long_number.sql", 0, ""},
      {"0001-dash.sql", 0, ""},
      {"0001_.sql", 0, ""},
      {"0001_Upper.sql", 0, ""},
      {"0001_with space.sql", 0, ""},
      {"0001_name.SQL", 0, ""},
      {"0001_name.sql.orig", 0, ""},
      {"abcd_name.sql", 0, ""},
      {"", 0, ""},
  };
  for (const NameCase& c : cases) {
    auto [parsed, err] = ParseFileName(c.file_name);
    if (c.version == 0) {
      EXPECT_FALSE(err.ok()) << c.file_name;
      continue;
    }
    ASSERT_TRUE(err.ok()) << c.file_name << ": " << err.message();
    EXPECT_EQ(parsed.version, c.version) << c.file_name;
    EXPECT_EQ(parsed.name, c.name) << c.file_name;
  }
}

struct FilesCase {
  const char* label;
  std::vector<EmbeddedFile> files;
  std::string error;  // a part of the message; "" for success
};

TEST(MigrationFiles, AreNumberedWithoutGapsAndSplitWhole) {
  const FilesCase cases[] = {
      {"numbered from one", {{"0001_a.sql", "SELECT 1;"}, {"0002_b.sql", "SELECT 2;"}}, ""},
      {"gap", {{"0001_a.sql", "SELECT 1;"}, {"0003_c.sql", "SELECT 3;"}}, "0003_c.sql should be number 2"},
      {"not starting at one", {{"0002_b.sql", "SELECT 2;"}}, "0002_b.sql should be number 1"},
      {"same number twice", {{"0001_a.sql", ""}, {"0001_b.sql", ""}}, "0001_b.sql should be number 2"},
      {"bad name", {{"0001_a.sql", ""}, {"2_b.sql", ""}}, "\"2_b.sql\" is not NNNN_name.sql"},
      {"open string", {{"0001_a.sql", "SELECT 'x;"}}, "0001_a.sql: string opened on line 1"},
  };
  for (const FilesCase& c : cases) {
    auto [migrations, err] = FromFiles(c.files);
    if (c.error.empty()) {
      EXPECT_TRUE(err.ok()) << c.label << ": " << err.message();
    } else {
      std::string message = err.ok() ? "no error" : err.message();
      EXPECT_NE(message.find(c.error), std::string::npos) << c.label << ": " << message;
    }
  }
}

// A stale build (a file added or changed after the program was built) or a
// file left out of the embedding shows here.
TEST(EmbeddedMigrations, AreTheFilesOfDbMigrations) {
  std::vector<std::string> on_disk = testing::TestDatabase::MigrationFiles();
  std::vector<std::string> embedded;
  for (const EmbeddedFile& f : EmbeddedFiles()) {
    embedded.push_back("db/migrations/" + std::string(f.file_name));
    EXPECT_EQ(f.text, testing::TestDatabase::ReadProjectFile(embedded.back())) << f.file_name;
  }
  EXPECT_EQ(embedded, on_disk);
}

// Loaders that build a fresh database run the files one after another, so
// each must leave its own row in schema_migrations.
TEST(EmbeddedMigrations, EachRecordsItselfLast) {
  auto [known, err] = Known();
  ASSERT_TRUE(err.ok()) << err.message();
  for (const Migration& m : known) {
    ASSERT_FALSE(m.statements.empty()) << m.name;
    std::string record = "INSERT IGNORE INTO schema_migrations (version, name, applied_at) VALUES (" +
                         std::to_string(m.version) + ", '" + m.name + "', UTC_TIMESTAMP(6))";
    EXPECT_EQ(m.statements.back(), record) << m.name;
  }
}

}  // namespace
}  // namespace kez::migrations
