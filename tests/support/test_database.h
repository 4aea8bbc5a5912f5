// A private database for one test program on the throwaway MariaDB server that
// scripts/test starts (its address comes from the KEZ_TEST_DB_* variables).
// The database is made by running every file of db/migrations in order when
// constructed, and dropped when destroyed, so tests never see each other's
// rows.
#pragma once

#include <mysql.h>

#include <string>
#include <vector>

namespace kez::testing {

struct TestDbServer {
  std::string host, port, user, password;
  // Reads KEZ_TEST_DB_*; fails the running test when they are missing.
  static TestDbServer FromEnv();
};

class TestDatabase {
 public:
  // Creates a database with a unique name and loads the schema, and the demo
  // data of db/reference.sql and db/demo.sql too when with_seed is true.
  explicit TestDatabase(bool with_seed = false);
  enum class Schema {
    kEmpty,             // no table at all (for building an older schema by hand)
    kMigrated,          // every migration file
    kMigratedWithSeed,  // and db/reference.sql with db/demo.sql
  };
  explicit TestDatabase(Schema schema);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const std::string& name() const { return name_; }
  const TestDbServer& server() const { return server_; }

  // Runs one or more ';'-separated statements in this database; a failure
  // fails the current test with the server's message.
  void Exec(const std::string& sql);
  // Runs a query and returns the first column of the first row ("" for none, "NULL" for NULL).
  std::string Scalar(const std::string& sql);
  // The text of a file under the project root.
  static std::string ReadProjectFile(const std::string& relative);
  // The migration files ("db/migrations/0001_....sql"), in the order they apply.
  static std::vector<std::string> MigrationFiles();

 private:
  TestDbServer server_;
  std::string name_;
  MYSQL* conn_ = nullptr;
};

}  // namespace kez::testing
