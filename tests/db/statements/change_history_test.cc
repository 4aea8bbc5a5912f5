// The history of changes as the database keeps it: every table of the schema
// is either recorded by its three triggers or named here as not a record; the
// history refuses to be edited; the pool tells the triggers whom each
// statement runs for, and a connection that goes back to the pool carries no
// account, and no restoration, into the next statement of other work.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "core/acting.h"
#include "db/db_test_fixture.h"
#include "db/statements/change_history.h"
#include "db/statements/recorded_tables.h"

namespace kez::testing {
namespace {

class ChangeHistoryTest : public ::testing::Test {
 protected:
  // One connection at most: every statement reuses it.
  ChangeHistoryTest() {
    auto [pool, err] = Pool::Open(ConfigFor(db_, 1));
    EXPECT_TRUE(err.ok()) << err.message();
    pool_ = std::move(pool);
    db_.Exec("INSERT INTO countries (id, name) VALUES (1, 'Start')");
  }

  // Renames country 1 through the pool, as a request of `acting` would.
  void Rename(const std::string& name, Acting acting) {
    ActingScope scope(acting);
    std::array<FieldRef, 1> args{Ref(name)};
    Error err =
        pool_->ExecContext(Context::Background(), "UPDATE countries SET name = ? WHERE id = 1", args).error;
    EXPECT_TRUE(err.ok()) << err.message();
  }

  TestDatabase db_;
  std::unique_ptr<Pool> pool_;
};

TEST_F(ChangeHistoryTest, EveryTableIsRecordedOrNamedAsNoRecord) {
  // Tables that hold no record of the business: sign-in's own bookkeeping,
  // the number counters (each number shows on its document), the lists'
  // kept totals, the migrations and the history itself.
  const std::set<std::string> not_records{"account_sessions", "sign_in_failures",  "document_series",
                                          "list_totals",      "schema_migrations", "change_history"};
  std::set<std::string> recorded;
  for (const RecordedTable& t : RecordedTables()) recorded.insert(std::string(t.name));
  const std::string tables = db_.Scalar(
      "SELECT GROUP_CONCAT(table_name ORDER BY table_name) FROM information_schema.tables "
      "WHERE table_schema = DATABASE()");
  size_t start = 0;
  while (start <= tables.size()) {
    size_t end = tables.find(',', start);
    if (end == std::string::npos) end = tables.size();
    std::string table = tables.substr(start, end - start);
    start = end + 1;
    if (not_records.count(table)) continue;
    EXPECT_TRUE(recorded.count(table))
        << table
        << ": a new table needs history triggers (scripts/history-triggers) and "
           "a line in db/statements/recorded_tables.cc, or a place in not_records";
    for (const char* event : {"insert", "update", "delete"}) {
      EXPECT_EQ(
          db_.Scalar("SELECT COUNT(*) FROM information_schema.triggers WHERE trigger_schema = DATABASE() "
                     "AND event_object_table = '" +
                     table + "' AND trigger_name = '" + table + "_history_" + event + "'"),
          "1")
          << table << " " << event;
    }
  }
}

TEST_F(ChangeHistoryTest, TheHistoryCannotBeEdited) {
  Rename("Changed", {});
  for (const char* sql : {"UPDATE change_history SET kind = 'created'", "DELETE FROM change_history"}) {
    Error err = pool_->ExecContext(Context::Background(), sql, {}).error;
    EXPECT_EQ(err.message(), "The history of changes cannot be edited") << sql;
  }
  EXPECT_EQ(
      db_.Scalar("SELECT COUNT(*) FROM change_history WHERE table_name = 'countries' AND kind = 'changed'"),
      "1");
}

TEST_F(ChangeHistoryTest, EachStatementCarriesItsOwnActorOnASharedConnection) {
  struct Step {
    Acting acting;
    std::string account, kind;  // as recorded ("NULL" for nobody)
  };
  const Step steps[] = {
      {{.account_id = 7}, "7", "changed"},
      {{}, "NULL", "changed"},
      {{.account_id = 8, .restoring = true}, "8", "restored"},
      {{.account_id = 8}, "8", "changed"},
      {{.account_id = 7}, "7", "changed"},
      // Statements that record nothing leave the connection as it is; a
      // write after them still sets what it needs.
      {{.records_nothing = true}, "7", "changed"},
      {{}, "NULL", "changed"},
  };
  int n = 0;
  for (const Step& step : steps) {
    Rename("Name " + std::to_string(++n), step.acting);
    EXPECT_EQ(db_.Scalar("SELECT CONCAT(IFNULL(account_id, 'NULL'), ' ', kind) FROM change_history "
                         "WHERE table_name = 'countries' ORDER BY id DESC LIMIT 1"),
              step.account + " " + step.kind)
        << "step " << n;
  }
}

TEST_F(ChangeHistoryTest, AnUpdateThatChangesNothingLeavesNoRow) {
  Rename("Same", {});
  const std::string count = db_.Scalar("SELECT COUNT(*) FROM change_history");
  Rename("Same", {});
  EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM change_history"), count);
  // Letter case is a change, though the column's collation ignores it.
  Rename("SAME", {});
  EXPECT_EQ(db_.Scalar("SELECT changes FROM change_history ORDER BY id DESC LIMIT 1"),
            R"([["name", "Same", "SAME"]])");
}

}  // namespace
}  // namespace kez::testing
