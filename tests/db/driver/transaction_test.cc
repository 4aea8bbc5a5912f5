// Transactions of the pool: what they keep, what they lock, and that their
// connection goes back to the pool in a state fit for the next user.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "db/db_test_fixture.h"
#include "db/statements/runner.h"

namespace kez::testing {
namespace {

using namespace std::chrono_literals;

class TransactionTest : public DbTest {
 protected:
  // Two connections, because the row-lock test needs two transactions open at once, each holding a
  // connection of its own.
  TransactionTest() : DbTest(/*max_open=*/2) {}

  std::string Countries() {
    // Reads through db_, outside any transaction, so only committed rows show; IFNULL turns the
    // NULL that GROUP_CONCAT gives for an empty table into "", and the names come sorted and
    // comma-joined, as in "Kept".
    return db_.Scalar("SELECT IFNULL(GROUP_CONCAT(name ORDER BY name), '') FROM countries");
  }
  // A failed begin is only a non-fatal test failure: the test goes on with whatever Begin
  // returned.
  std::unique_ptr<Tx> Begin() {
    auto [tx, err] = q().Begin(ctx());
    EXPECT_TRUE(err.ok()) << err.message();
    return std::move(tx);
  }
  // Idle equal to open means every connection a transaction took has gone back to the pool.
  void ExpectAllIdle() {
    Pool::Stats stats = pool_->GetStats();
    EXPECT_EQ(stats.idle, stats.open);
  }
};

TEST_F(TransactionTest, CommitKeepsAndDroppingRollsBack) {
  {
    auto tx = Begin();
    ASSERT_TRUE(Queries::WithTx(*tx).CreateCountry(ctx(), "Kept").error.ok());
    EXPECT_EQ(Countries(), "") << "not visible before the commit";
    EXPECT_TRUE(tx->Commit().ok());
  }
  EXPECT_EQ(Countries(), "Kept");
  {
    // This transaction is left without Commit: dropping it at the closing brace must undo
    // "Dropped", as the check after the blocks expects.
    auto tx = Begin();
    ASSERT_TRUE(Queries::WithTx(*tx).CreateCountry(ctx(), "Dropped").error.ok());
  }
  {
    auto tx = Begin();
    ASSERT_TRUE(Queries::WithTx(*tx).CreateCountry(ctx(), "Failed later").error.ok());
    // A failing statement inside the transaction; dropping the transaction afterwards must still
    // undo the insert made before it.
    auto [row, err] = runner::OneValue<RawValue>(*tx, ctx(), "SELECT no_such_column FROM countries", {});
    EXPECT_FALSE(err.ok());
  }
  EXPECT_EQ(Countries(), "Kept");
  ExpectAllIdle();
  // The pool's connections carry nothing of the transactions over.
  auto [level, err] = runner::OneValue<RawValue>(*pool_, ctx(), "SELECT @@in_transaction", {});
  // "0" from @@in_transaction shows that the pooled connection was not handed back in the middle
  // of a transaction.
  EXPECT_EQ(level.Bytes, "0") << err.message();
}

TEST_F(TransactionTest, MisuseIsAnErrorNotACrash) {
  auto tx = Begin();
  Queries in_tx = Queries::WithTx(*tx);
  // Queries bound to a transaction cannot begin another one: an error and a null pointer.
  auto [nested, nested_err] = in_tx.Begin(ctx());
  EXPECT_FALSE(nested_err.ok());
  EXPECT_EQ(nested, nullptr);
  {
    // One statement at a time: a cursor holds the connection.
    auto [rows, err] = tx->QueryContext(ctx(), "SELECT 1", {});
    ASSERT_TRUE(err.ok()) << err.message();
    EXPECT_FALSE(in_tx.CreateCountry(ctx(), "While reading").error.ok());
  }
  EXPECT_TRUE(in_tx.CreateCountry(ctx(), "After reading").error.ok());
  EXPECT_TRUE(tx->Commit().ok());
  EXPECT_FALSE(tx->Commit().ok()) << "a second commit";
  EXPECT_FALSE(in_tx.CreateCountry(ctx(), "After the end").error.ok());
  EXPECT_EQ(Countries(), "After reading");
  ExpectAllIdle();
}

TEST_F(TransactionTest, ALostConnectionFailsTheCommitAndIsNotReused) {
  auto tx = Begin();
  ASSERT_TRUE(Queries::WithTx(*tx).CreateCountry(ctx(), "Lost").error.ok());
  auto [id, err] = runner::OneValue<RawValue>(*tx, ctx(), "SELECT CONNECTION_ID()", {});
  ASSERT_TRUE(err.ok()) << err.message();
  // KILL is sent from db_'s own connection and ends the transaction's server session from outside.
  db_.Exec("KILL " + id.Bytes);
  EXPECT_FALSE(Queries::WithTx(*tx).CreateCountry(ctx(), "After the kill").error.ok());
  EXPECT_FALSE(tx->Commit().ok());
  // "Lost" was never committed, so it is gone with the killed session.
  EXPECT_EQ(Countries(), "");
  // The pool goes on with a new connection.
  EXPECT_TRUE(q().CreateCountry(ctx(), "Later").error.ok());
  EXPECT_EQ(Countries(), "Later");
}

TEST_F(TransactionTest, ADocumentRowLockMakesOthersWait) {
  // Row 3 must exist so that both transactions lock a real row.
  db_.Exec(
      "INSERT INTO documents (id, type, created, user_id, pdf_created_at, email_sent_at) "
      "VALUES (3, 'quote', NOW(), 1, NOW(), NOW())");
  auto first = Begin();
  ASSERT_TRUE(Queries::WithTx(*first).LockDocumentRow(ctx(), 3).ok());
  // Atomic because the second thread writes it while the main thread reads it.
  std::atomic<bool> second_locked = false;
  std::thread second([&] {
    auto tx = Begin();
    EXPECT_TRUE(Queries::WithTx(*tx).LockDocumentRow(ctx(), 3).ok());
    second_locked = true;
    EXPECT_TRUE(tx->Commit().ok());
  });
  // A 300 ms window: if the second transaction gets the lock within it, the first one's lock did
  // not hold.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(second_locked) << "the second transaction got the lock while the first held it";
  EXPECT_TRUE(first->Commit().ok());
  // Joined before the check, so the second thread's commit is finished.
  second.join();
  EXPECT_TRUE(second_locked);
  // A document that is not there locks nothing and says so.
  auto tx = Begin();
  // Id 4 was never inserted.
  EXPECT_EQ(Queries::WithTx(*tx).LockDocumentRow(ctx(), 4), NoRows());
}

}  // namespace
}  // namespace kez::testing
