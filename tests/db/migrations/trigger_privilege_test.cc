// A database user that may not create triggers cannot take the migration that
// starts the history of changes: it stops there, saying what to grant,
// rather than leaving the changes that follow unrecorded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "db/db_test_fixture.h"
#include "db/migrations/migrator.h"
#include "support/test_database.h"

namespace kez {
namespace {

using testing::TestDatabase;

TEST(TriggerPrivilegeTest, AUserWithoutTheTriggerPrivilegeIsToldWhatToGrant) {
  TestDatabase db(TestDatabase::Schema::kEmpty);
  const std::string user = "kez_notrig_" + std::to_string(getpid());
  db.Exec("CREATE USER IF NOT EXISTS '" + user + "'@'%' IDENTIFIED BY 'no-trigger-1'");
  db.Exec("GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, INDEX, ALTER ON `" + db.name() + "`.* TO '" +
          user + "'@'%'");
  DbConfig config = testing::ConfigFor(db, 1);
  config.user = user;
  config.password = "no-trigger-1";
  auto [pool, open_err] = Pool::Open(config);
  ASSERT_TRUE(open_err.ok()) << open_err.message();
  auto [applied, err] = migrations::Migrate(*pool, Context::Background());
  pool.reset();
  db.Exec("DROP USER '" + user + "'@'%'");
  ASSERT_FALSE(err.ok());
  EXPECT_NE(err.message().find("migration 0007 change_history failed"), std::string::npos) << err.message();
  EXPECT_NE(err.message().find("give the database user the TRIGGER privilege"), std::string::npos)
      << err.message();
  // Nothing of the history's table is written by a failed start.
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM schema_migrations WHERE version = 7"), "0");
}

}  // namespace
}  // namespace kez
