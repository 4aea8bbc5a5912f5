/*
 * Gives each TestDatabase object a uniquely named database on the test server, loads the
 * migrations and optionally the seed files into it, and drops it in the destructor. Every
 * statement runs over one connection opened with multi-statement support. RunAll reads every
 * result of a batch so the connection is free for the next query.
 */
#include "support/test_database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace kez::testing {
namespace {

std::string Env(const char* key) {
  const char* v = std::getenv(key);
  return v ? v : "";
}

// With db null the connection starts without a default database; the session offset is set to
// +00:00 so times read back do not follow the server's zone, and this query's result is not
// checked.
MYSQL* Connect(const TestDbServer& s, const char* db) {
  MYSQL* c = mysql_init(nullptr);
  // An empty port, which FromEnv already reports, makes std::stoul throw here.
  if (!mysql_real_connect(c, s.host.c_str(), s.user.c_str(), s.password.c_str(), db,
                          static_cast<unsigned>(std::stoul(s.port)), nullptr, CLIENT_MULTI_STATEMENTS)) {
    std::string err = mysql_error(c);
    mysql_close(c);
    ADD_FAILURE() << "cannot connect to the test database server: " << err;
    return nullptr;
  }
  mysql_query(c, "SET time_zone = '+00:00'");
  return c;
}

// Runs possibly several statements and drains every result.
bool RunAll(MYSQL* c, const std::string& sql, std::string* err) {
  if (mysql_real_query(c, sql.data(), sql.size()) != 0) {
    *err = mysql_error(c);
    return false;
  }
  // mysql_next_result gives 0 while more results follow, -1 when none is left and a positive value
  // when a later statement failed.
  for (;;) {
    if (MYSQL_RES* r = mysql_store_result(c)) mysql_free_result(r);
    int next = mysql_next_result(c);
    if (next == -1) return true;
    if (next > 0) {
      *err = mysql_error(c);
      return false;
    }
  }
}

}  // namespace

TestDbServer TestDbServer::FromEnv() {
  TestDbServer s{Env("KEZ_TEST_DB_HOST"), Env("KEZ_TEST_DB_PORT"), Env("KEZ_TEST_DB_USER"),
                 Env("KEZ_TEST_DB_PASSWORD")};
  if (s.host.empty() || s.port.empty()) {
    ADD_FAILURE() << "KEZ_TEST_DB_* is not set: run the tests through scripts/test";
  }
  return s;
}

std::string TestDatabase::ReadProjectFile(const std::string& relative) {
  std::ifstream in(std::string(KEZ_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> TestDatabase::MigrationFiles() {
  std::vector<std::string> files;
  std::filesystem::path dir = std::filesystem::path(KEZ_SOURCE_DIR) / "db" / "migrations";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".sql")
      files.push_back("db/migrations/" + entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TestDatabase::TestDatabase(bool with_seed)
    : TestDatabase(with_seed ? Schema::kMigratedWithSeed : Schema::kMigrated) {}

TestDatabase::TestDatabase(Schema schema) : server_(TestDbServer::FromEnv()) {
  std::random_device rd;
  // The process id plus a random number below 1000000 makes clashes between programs running at
  // once, or between objects in one program, unlikely; pid 4242 gives a name such as
  // kez_t_4242_381907.
  name_ = "kez_t_" + std::to_string(getpid()) + "_" + std::to_string(rd() % 1000000);
  conn_ = Connect(server_, nullptr);
  if (!conn_) return;
  std::string err;
  // USE in the same batch makes the new database the connection's default, which Exec and Scalar
  // depend on.
  if (!RunAll(conn_,
              "CREATE DATABASE `" + name_ + "` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci; USE `" +
                  name_ + "`",
              &err)) {
    ADD_FAILURE() << "cannot create test database: " << err;
    return;
  }
  if (schema == Schema::kEmpty) return;
  for (const std::string& file : MigrationFiles()) Exec(ReadProjectFile(file));
  if (schema != Schema::kMigratedWithSeed) return;
  Exec(ReadProjectFile("db/reference.sql"));
  Exec(ReadProjectFile("db/demo.sql"));
}

TestDatabase::~TestDatabase() {
  // Without a connection there is nothing to drop; an error from DROP is ignored.
  if (!conn_) return;
  std::string err;
  RunAll(conn_, "DROP DATABASE IF EXISTS `" + name_ + "`", &err);
  mysql_close(conn_);
}

void TestDatabase::Exec(const std::string& sql) {
  ASSERT_NE(conn_, nullptr);
  std::string err;
  ASSERT_TRUE(RunAll(conn_, sql, &err)) << err << "\nin: " << sql.substr(0, 300);
}

std::string TestDatabase::Scalar(const std::string& sql) {
  if (!conn_) return "";
  if (mysql_real_query(conn_, sql.data(), sql.size()) != 0) {
    ADD_FAILURE() << mysql_error(conn_) << "\nin: " << sql;
    return "";
  }
  MYSQL_RES* r = mysql_store_result(conn_);
  std::string out;
  if (r) {
    // A NULL first column comes back as the text "NULL", the same as a string of those four
    // letters.
    if (MYSQL_ROW row = mysql_fetch_row(r)) out = row[0] ? row[0] : "NULL";
    mysql_free_result(r);
  }
  // Later results of a multi-statement query are read and freed so the connection stays usable.
  while (mysql_next_result(conn_) == 0) {
    if (MYSQL_RES* more = mysql_store_result(conn_)) mysql_free_result(more);
  }
  return out;
}

}  // namespace kez::testing
