// The migrator against real databases: databases made by earlier schemas,
// filled with the demo office and the benchmarks' office, come up to the
// current schema with every row kept; a migrated database takes nothing
// twice; a database newer than the program is refused before anything
// changes; a failure keeps what it must and records nothing; two migrators
// take turns.
#include "db/migrations/migrator.h"

#include <gtest/gtest.h>
#include <mysql.h>

#include <chrono>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "db/db_test_fixture.h"
#include "support/test_database.h"

namespace kez::migrations {
namespace {

using testing::ConfigFor;
using testing::TestDatabase;

// Two connections per pool; a failed open is only a non-fatal test failure, and whatever
// Pool::Open returned is passed back.
std::unique_ptr<Pool> PoolFor(const TestDatabase& db) {
  auto [pool, err] = Pool::Open(ConfigFor(db, 2));
  EXPECT_TRUE(err.ok()) << err.message();
  return std::move(pool);
}

// Splits on '\n' for the GROUP_CONCAT results built with that separator; empty text yields no
// lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Every table of the database with its row count.
std::map<std::string, std::string> RowCounts(TestDatabase& db) {
  std::map<std::string, std::string> counts;
  for (const std::string& table :
       Lines(db.Scalar("SELECT GROUP_CONCAT(TABLE_NAME ORDER BY TABLE_NAME SEPARATOR '\\n') "
                       "FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"))) {
    // Backticks quote the table name; the count comes back as text and is compared as text.
    counts[table] = db.Scalar("SELECT COUNT(*) FROM `" + table + "`");
  }
  return counts;
}

// The columns and indexes of every table, one line each, to compare two
// databases' schemas.
std::string SchemaOf(TestDatabase& db) {
  // Three blocks joined by newlines: columns, index parts, then each table's engine and collation,
  // each block in a fixed ORDER BY, so two equal schemas give equal strings; a NULL default shows
  // as '-' instead of being dropped by CONCAT_WS.
  return db.Scalar(
             "SELECT GROUP_CONCAT(CONCAT_WS(' ', TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, "
             "IFNULL(COLUMN_DEFAULT, '-'), EXTRA, COLLATION_NAME) ORDER BY TABLE_NAME, ORDINAL_POSITION "
             "SEPARATOR '\\n') FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()") +
         "\n" +
         db.Scalar(
             "SELECT GROUP_CONCAT(CONCAT_WS(' ', TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX, COLUMN_NAME, "
             "NON_UNIQUE) "
             "ORDER BY TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX SEPARATOR '\\n') FROM "
             "information_schema.STATISTICS "
             "WHERE TABLE_SCHEMA = DATABASE()") +
         "\n" +
         db.Scalar(
             "SELECT GROUP_CONCAT(CONCAT_WS(' ', TABLE_NAME, ENGINE, TABLE_COLLATION) ORDER BY TABLE_NAME "
             "SEPARATOR '\\n') FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()");
}

std::vector<Migration> KnownMigrations() {
  auto [known, err] = Known();
  EXPECT_TRUE(err.ok()) << err.message();
  return known;
}

// The list Migrate returns when it applies every known migration, in the order given.
std::vector<Applied> AllOf(const std::vector<Migration>& known) {
  std::vector<Applied> all;
  for (const Migration& m : known) all.push_back({m.version, m.name});
  return all;
}

// Same format as VersionsOf, "version name" pairs comma-joined in version order, so the recorded
// rows can be compared with the known list as strings.
std::string RecordedVersions(TestDatabase& db) {
  return db.Scalar("SELECT GROUP_CONCAT(CONCAT(version, ' ', name) ORDER BY version) FROM schema_migrations");
}

std::string VersionsOf(const std::vector<Migration>& known) {
  std::string out;
  for (const Migration& m : known) out += (out.empty() ? "" : ",") + std::to_string(m.version) + " " + m.name;
  return out;
}

struct StartingPoint {
  const char* label;
  std::vector<std::string> files;  // loaded in order into an empty database
};

// Databases made before migrations existed, by the schema file of a release
// and filled as an office would be, come up to the schema of a fresh
// database without losing a row; a second run finds nothing to do.
TEST(Migrator, UpgradesDatabasesOfEarlierSchemasKeepingEveryRow) {
  // Each starting point is a chain of files run in order into an empty database: a schema, then
  // data.
  const StartingPoint points[] = {
      {"schema of de3bb8b (the last without migrations)",
       {"tests/db/migrations/fixtures/schema-de3bb8b.sql", "db/reference.sql", "db/demo.sql",
        "bench/dataset.sql"}},
      {"schema before the category tables",
       {"tests/db/migrations/fixtures/schema-3450486.sql", "tests/db/migrations/fixtures/seed-3450486.sql",
        "bench/dataset.sql"}},
  };
  std::vector<Migration> known = KnownMigrations();
  // A default TestDatabase already has the current schema; its SchemaOf is the target every
  // upgraded database must reach.
  TestDatabase fresh;
  std::string fresh_schema = SchemaOf(fresh);
  for (const StartingPoint& point : points) {
    SCOPED_TRACE(point.label);
    TestDatabase db(TestDatabase::Schema::kEmpty);
    for (const std::string& file : point.files) db.Exec(TestDatabase::ReadProjectFile(file));
    std::map<std::string, std::string> before = RowCounts(db);
    // At least 20000 enquiries shows that the benchmark dataset was loaded, so keeping every row
    // is checked on a filled office.
    ASSERT_GE(std::stoi(before["enquiries"]), 20000) << "the office was not loaded";
    auto pool = PoolFor(db);

    auto [applied, err] = Migrate(*pool, Context::Background(), known);
    ASSERT_TRUE(err.ok()) << err.message();
    EXPECT_EQ(applied, AllOf(known));

    std::map<std::string, std::string> after = RowCounts(db);
    // Only the tables that existed before are checked; tables created by the migrations are not in
    // before.
    for (const auto& [table, count] : before) EXPECT_EQ(after[table], count) << table;
    EXPECT_EQ(SchemaOf(db), fresh_schema);
    EXPECT_EQ(RecordedVersions(db), VersionsOf(known));

    // The second run must find every migration recorded, apply nothing and leave the counts as
    // they were.
    auto [again, again_err] = Migrate(*pool, Context::Background(), known);
    EXPECT_TRUE(again_err.ok()) << again_err.message();
    EXPECT_EQ(again, std::vector<Applied>{});
    EXPECT_EQ(RowCounts(db), after);
  }
}

TEST(Migrator, BuildsAnEmptyDatabaseAsTheLoadersDo) {
  std::vector<Migration> known = KnownMigrations();
  TestDatabase fresh;  // every file run by the test loader, as scripts/db load does
  TestDatabase empty(TestDatabase::Schema::kEmpty);
  auto pool = PoolFor(empty);
  auto [applied, err] = Migrate(*pool, Context::Background(), known);
  ASSERT_TRUE(err.ok()) << err.message();
  EXPECT_EQ(applied, AllOf(known));
  EXPECT_EQ(SchemaOf(empty), SchemaOf(fresh));
  EXPECT_EQ(RecordedVersions(empty), RecordedVersions(fresh));
}

TEST(Migrator, FindsNothingToApplyInAFreshlyLoadedDatabase) {
  TestDatabase db;
  auto pool = PoolFor(db);
  // The two-argument form, with no list of migrations passed.
  auto [applied, err] = Migrate(*pool, Context::Background());
  EXPECT_TRUE(err.ok()) << err.message();
  EXPECT_EQ(applied, std::vector<Applied>{});
}

// A migration that the program has beside the real ones.
std::vector<Migration> WithExtra(std::vector<std::string> statements) {
  std::vector<Migration> known = KnownMigrations();
  // The real files are numbered 1..N without gaps, so the extra gets N+1, the next number after
  // the last.
  known.push_back({static_cast<int>(known.size()) + 1, "extra", std::move(statements)});
  return known;
}

TEST(Migrator, RefusesADatabaseNewerThanTheProgramBeforeChangingAnything) {
  std::vector<Migration> known = WithExtra({"CREATE TABLE extra_table (id INT PRIMARY KEY)"});
  // One past the extra migration, so the database records a version the program does not know.
  int newer = known.back().version + 1;
  TestDatabase db;
  // The VALUES follow the table's column order: version, name, applied_at.
  db.Exec("INSERT INTO schema_migrations VALUES (" + std::to_string(newer) + ", 'from_the_future', NOW(6))");
  auto pool = PoolFor(db);

  auto [applied, err] = Migrate(*pool, Context::Background(), known);
  ASSERT_FALSE(err.ok());
  EXPECT_NE(err.message().find("has migration " + VersionText(newer) +
                               " from_the_future, which this program "
                               "does not know"),
            std::string::npos)
      << err.message();
  EXPECT_EQ(applied, std::vector<Applied>{});
  // No extra_table: the refusal came before the pending extra migration ran.
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
                      "TABLE_NAME = 'extra_table'"),
            "0");

  // Status still works on such a database: the unknown version is listed with known false, and the
  // extra one stays pending.
  auto [status, status_err] = GetStatus(*pool, Context::Background(), known);
  ASSERT_TRUE(status_err.ok()) << status_err.message();
  ASSERT_FALSE(status.applied.empty());
  EXPECT_EQ(status.applied.back().version, newer);
  EXPECT_FALSE(status.applied.back().known);
  EXPECT_EQ(status.pending, (std::vector<Applied>{{known.back().version, "extra"}}));
}

struct FailureCase {
  const char* label;
  std::vector<std::string> statements;
  // A query whose result shows whether the failed migration's first statement left anything
  // behind.
  const char* kept;  // a statement whose count tells what stayed of the failed migration
  // The expected result of kept, as text.
  const char* kept_count;
};

TEST(Migrator, AFailedMigrationIsNotRecordedAndKeepsOnlyItsSchemaChanges) {
  const FailureCase cases[] = {
      // Schema changes commit by themselves: the table stays, ready for the
      // migration's next run (which says IF NOT EXISTS).
      {"schema change before the failure",
       {"CREATE TABLE IF NOT EXISTS half_done (id INT PRIMARY KEY)", "INSERT INTO no_such_table VALUES (1)"},
       "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = "
       "'half_done'",
       "1"},
      // Row changes go with the failed migration.
      {"row change before the failure",
       {"INSERT INTO countries (id, name) VALUES (900, 'Atlantis')", "INSERT INTO no_such_table VALUES (1)"},
       "SELECT COUNT(*) FROM countries WHERE id = 900",
       "0"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<Migration> known = WithExtra(c.statements);
    TestDatabase db;
    auto pool = PoolFor(db);
    // Every real migration is already recorded in a fresh database, so only the extra runs, and
    // its second statement fails.
    auto [applied, err] = Migrate(*pool, Context::Background(), known);
    ASSERT_FALSE(err.ok());
    EXPECT_NE(err.message().find("migration " + VersionText(known.back().version) +
                                 " extra failed at statement 2 of 2"),
              std::string::npos)
        << err.message();
    EXPECT_EQ(applied, std::vector<Applied>{});
    EXPECT_EQ(db.Scalar(c.kept), c.kept_count);
    // The failed migration leaves no row in schema_migrations.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM schema_migrations WHERE name = 'extra'"), "0");

    // Mended, it applies on the next run.
    known.back().statements.back() = "SELECT 1";
    // The retry runs statement 1 again: IF NOT EXISTS lets the first case's table already exist,
    // and the second case's row can be inserted again because it was undone.
    auto [retried, retry_err] = Migrate(*pool, Context::Background(), known);
    EXPECT_TRUE(retry_err.ok()) << retry_err.message();
    EXPECT_EQ(retried, (std::vector<Applied>{{known.back().version, "extra"}}));
  }
}

// What another process does: hold the migration lock of the database on a
// connection of its own.
class LockHolder {
 public:
  // A raw client connection, outside the pool, standing in for another process; the lock name must
  // be built exactly as the migrator's, from 'kez_migrate:' and the database name.
  explicit LockHolder(const TestDatabase& db) {
    const auto& s = db.server();
    conn_ = mysql_init(nullptr);
    EXPECT_NE(mysql_real_connect(conn_, s.host.c_str(), s.user.c_str(), s.password.c_str(), db.name().c_str(),
                                 static_cast<unsigned>(std::stoul(s.port)), nullptr, 0),
              nullptr)
        << mysql_error(conn_);
    // Timeout 0: GET_LOCK gives 1 at once if the lock is free, and Run fails the test otherwise.
    Run("SELECT GET_LOCK(CONCAT('kez_migrate:', DATABASE()), 0)");
  }
  // Closing the session also gives up a named lock it still holds, so a holder that is never
  // released does not block later tests.
  ~LockHolder() { mysql_close(conn_); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  void Release() { Run("SELECT RELEASE_LOCK(CONCAT('kez_migrate:', DATABASE()))"); }

 private:
  // Expects a single row whose first column is "1"; the ASSERT_EQ returns from Run before the
  // result is read if the query fails.
  void Run(const std::string& sql) {
    ASSERT_EQ(mysql_query(conn_, sql.c_str()), 0) << mysql_error(conn_);
    MYSQL_RES* r = mysql_store_result(conn_);
    MYSQL_ROW row = mysql_fetch_row(r);
    EXPECT_STREQ(row[0], "1") << sql;
    mysql_free_result(r);
  }
  MYSQL* conn_;
};

TEST(Migrator, WaitsWhileAnotherProcessMigrates) {
  std::vector<Migration> known = KnownMigrations();
  TestDatabase db(TestDatabase::Schema::kEmpty);
  auto pool = PoolFor(db);
  LockHolder other(db);
  // Runs on its own thread so that the main thread can watch it wait.
  auto running = std::async(std::launch::async, [&] { return Migrate(*pool, Context::Background(), known); });
  // Still blocked after 500 ms, and the empty database still has no table, so nothing ran while it
  // waited.
  EXPECT_EQ(running.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"), "0");
  other.Release();
  // get() blocks until Migrate finishes once the lock is free.
  auto [applied, err] = running.get();
  EXPECT_TRUE(err.ok()) << err.message();
  EXPECT_EQ(applied, AllOf(known));
}

TEST(Migrator, GivesUpWhenAnotherProcessKeepsTheLock) {
  TestDatabase db(TestDatabase::Schema::kEmpty);
  auto pool = PoolFor(db);
  LockHolder other(db);
  // With a one-second lock timeout it gives up instead of waiting for the release.
  auto [applied, err] = Migrate(*pool, Context::Background(), KnownMigrations(), {.lock_timeout_seconds = 1});
  ASSERT_FALSE(err.ok());
  EXPECT_NE(err.message().find("another kez process is migrating this database"), std::string::npos)
      << err.message();
  EXPECT_EQ(applied, std::vector<Applied>{});
  // The pool's connection gave the lock back: the migration goes ahead now.
  other.Release();
  auto [later, later_err] = Migrate(*pool, Context::Background(), KnownMigrations());
  EXPECT_TRUE(later_err.ok()) << later_err.message();
}

TEST(Migrator, StatusListsAppliedAndPending) {
  std::vector<Migration> known = WithExtra({"SELECT 1"});
  TestDatabase db;
  auto pool = PoolFor(db);
  auto [status, err] = GetStatus(*pool, Context::Background(), known);
  ASSERT_TRUE(err.ok()) << err.message();
  // A fresh database has every real migration recorded, and only the extra one is missing.
  ASSERT_EQ(status.applied.size(), known.size() - 1);
  for (size_t i = 0; i < status.applied.size(); ++i) {
    EXPECT_EQ(status.applied[i].version, known[i].version);
    EXPECT_EQ(status.applied[i].name, known[i].name);
    EXPECT_TRUE(status.applied[i].known);
    // Only the length is checked: a timestamp down to the second, with no fraction, as the format
    // example shows.
    EXPECT_EQ(status.applied[i].applied_at.size(), std::string("2026-01-31 08:15:02").size());
  }
  EXPECT_EQ(status.pending, (std::vector<Applied>{{known.back().version, "extra"}}));

  // A database with no schema at all: status succeeds, nothing is applied and every known
  // migration is pending.
  TestDatabase empty(TestDatabase::Schema::kEmpty);
  auto empty_pool = PoolFor(empty);
  auto [none, none_err] = GetStatus(*empty_pool, Context::Background(), known);
  ASSERT_TRUE(none_err.ok()) << none_err.message();
  EXPECT_TRUE(none.applied.empty());
  EXPECT_EQ(none.pending, AllOf(known));
}

}  // namespace
}  // namespace kez::migrations
