// The pool: waiting, cancelling, and surviving connections that the server
// dropped.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "db/db_test_fixture.h"
#include "db/statements/runner.h"

namespace kez::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class SingleConnectionTest : public DbTest {
 protected:
  SingleConnectionTest() : DbTest(/*max_open=*/1) {}

  std::string ConnectionId() {
    auto [id, err] = runner::OneValue<RawValue>(*pool_, ctx(), "SELECT CONNECTION_ID()", {});
    EXPECT_TRUE(err.ok()) << err.message();
    return id.Bytes;
  }
};

TEST_F(SingleConnectionTest, CancelAbandonsTheRunningStatement) {
  for (const char* sql : {"SELECT SLEEP(20)", "SELECT BENCHMARK(4000000000, MD5('x'))"}) {
    Context request;
    std::thread canceller([&] {
      std::this_thread::sleep_for(200ms);
      request.Cancel();
    });
    auto start = Clock::now();
    auto [value, err] = runner::OneValue<RawValue>(*pool_, request, sql, {});
    canceller.join();
    EXPECT_EQ(err, Canceled()) << sql << ": " << err.message();
    EXPECT_LT(Clock::now() - start, 10s) << sql;
    // The one connection is back and answers.
    EXPECT_TRUE(q().GetAllCountries(ctx()).error.ok()) << sql;
    EXPECT_EQ(pool_->GetStats().idle, 1) << sql;
  }
}

TEST_F(SingleConnectionTest, CancelledContextRunsNothing) {
  Context request;
  request.Cancel();
  EXPECT_EQ(q().CreateCountry(request, "never").error, Canceled());
  EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM countries"), "0");
}

TEST_F(SingleConnectionTest, CallersWaitForABusyConnection) {
  auto [rows, err] = pool_->QueryContext(ctx(), "SELECT 1", {});
  ASSERT_TRUE(err.ok()) << err.message();
  std::atomic<bool> done = false;
  std::thread waiter([&] {
    EXPECT_TRUE(q().GetAllCountries(ctx()).error.ok());
    done = true;
  });
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(done);  // still waiting for the cursor's connection
  rows->Close();
  waiter.join();
  EXPECT_TRUE(done);
}

TEST_F(SingleConnectionTest, WaitingCallerCanBeCancelled) {
  auto [rows, err] = pool_->QueryContext(ctx(), "SELECT 1", {});
  ASSERT_TRUE(err.ok()) << err.message();
  Context request;
  std::thread canceller([&] {
    std::this_thread::sleep_for(100ms);
    request.Cancel();
  });
  EXPECT_EQ(q().GetAllCountries(request).error, Canceled());
  canceller.join();
  rows.reset();  // closing by destruction gives the connection back too
  EXPECT_EQ(pool_->GetStats().idle, 1);
}

// Past the acquire deadline a caller is turned away with Busy() instead of
// queueing behind work that holds every connection; once a connection is
// back, statements run again.
TEST(PoolAcquireTest, AWaitPastTheDeadlineFailsWithBusy) {
  TestDatabase db;
  DbConfig config = ConfigFor(db, /*max_open=*/1);
  config.acquire_timeout = 200ms;
  auto [pool, err] = Pool::Open(config);
  ASSERT_TRUE(err.ok()) << err.message();
  auto [rows, query_err] = pool->QueryContext(Context::Background(), "SELECT 1", {});
  ASSERT_TRUE(query_err.ok()) << query_err.message();
  EXPECT_EQ(Queries(*pool).GetAllCountries(Context::Background()).error, Busy());
  auto [tx, tx_err] = pool->BeginTx(Context::Background());
  EXPECT_EQ(tx_err, Busy());
  rows->Close();
  EXPECT_TRUE(Queries(*pool).GetAllCountries(Context::Background()).error.ok());
  EXPECT_EQ(pool->GetStats().open, 1);
}

TEST_F(SingleConnectionTest, DroppedConnectionsAreReplaced) {
  // As after a restart of the database: the server closes the idle
  // connection, with and without statements prepared on it.
  for (int round = 0; round < 3; ++round) {
    std::string id = ConnectionId();
    db_.Exec("KILL " + id);
    std::this_thread::sleep_for(300ms);  // longer than the pool trusts an idle connection
    auto [list, err] = q().GetAllCountries(ctx());
    EXPECT_TRUE(err.ok()) << round << ": " << err.message();
    EXPECT_NE(ConnectionId(), id);
  }
  EXPECT_EQ(pool_->GetStats().open, 1);
}

TEST(PoolOpenTest, SettingsAndUnreachableServers) {
  DbConfig config;
  config.port = "33x6";
  EXPECT_FALSE(Pool::Open(config).error.ok());

  config.host = "127.0.0.1";
  config.port = "1";  // nothing listens there
  auto [pool, err] = Pool::Open(config);
  ASSERT_TRUE(err.ok()) << err.message();
  Error ping = pool->Ping(Context::Background());
  EXPECT_FALSE(ping.ok());
  EXPECT_NE(ping.code(), 0);  // the client library's own error
  EXPECT_EQ(pool->GetStats().open, 0);
}

// A database that stops answering fails the statement after the read
// time-out instead of holding its thread; the pool then goes on.
TEST(PoolTimeoutTest, AnUnansweredStatementFailsAfterTheReadTimeout) {
  TestDatabase db;
  DbConfig config = ConfigFor(db, /*max_open=*/1);
  config.read_timeout = 1;
  auto [pool, err] = Pool::Open(config);
  ASSERT_TRUE(err.ok()) << err.message();
  auto start = Clock::now();
  auto [value, sleep_err] = runner::OneValue<RawValue>(*pool, Context::Background(), "SELECT SLEEP(20)", {});
  EXPECT_FALSE(sleep_err.ok());
  EXPECT_LT(Clock::now() - start, 10s) << "the statement was waited for";
  EXPECT_EQ(pool->GetStats().open, 0);  // the connection is not trusted after that
  EXPECT_TRUE(Queries(*pool).GetAllCountries(Context::Background()).error.ok());
}

// A server that takes the connection but never says anything.
TEST(PoolTimeoutTest, AServerThatNeverAnswersFailsTheConnection) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(fd, 8), 0);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  DbConfig config;
  config.host = "127.0.0.1";
  config.port = std::to_string(ntohs(addr.sin_port));
  config.connect_timeout = 1;
  config.read_timeout = 1;
  auto [pool, err] = Pool::Open(config);
  ASSERT_TRUE(err.ok()) << err.message();
  auto start = Clock::now();
  EXPECT_FALSE(pool->Ping(Context::Background()).ok());
  EXPECT_LT(Clock::now() - start, 10s);
  close(fd);
}

class ConcurrencyTest : public DbTest {
 protected:
  ConcurrencyTest() : DbTest(/*max_open=*/3) {}
};

TEST_F(ConcurrencyTest, ManyThreadsShareFewConnections) {
  ASSERT_TRUE(pool_->Ping(ctx()).ok());
  db_.Exec("INSERT INTO countries (name) VALUES ('A'), ('B'), ('C')");
  std::atomic<int> failures = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 40; ++i) {
        auto [list, err] = q().ListCountries(ctx(), {.limit = 10, .offset = 0});
        if (!err.ok() || list.size() != 3) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_LE(pool_->GetStats().open, 3);
  EXPECT_EQ(pool_->GetStats().open, pool_->GetStats().idle);
}

TEST_F(ConcurrencyTest, PreparedStatementsOfTheHandle) {
  auto [stmt, err] = pool_->PrepareContext(ctx(), "SELECT name FROM countries WHERE id = ?");
  ASSERT_TRUE(err.ok()) << err.message();
  db_.Exec("INSERT INTO countries (id, name) VALUES (7, 'Seven')");
  int32_t id = 7;
  auto [rows, query_err] = stmt->QueryContext(ctx(), runner::Args(id));
  ASSERT_TRUE(query_err.ok()) << query_err.message();
  ASSERT_TRUE(rows->Next());
  std::string name;
  std::array<FieldRef, 1> dest{Ref(name)};
  EXPECT_TRUE(rows->Scan(dest).ok());
  EXPECT_EQ(name, "Seven");
  EXPECT_FALSE(rows->Next());
  EXPECT_TRUE(rows->Close().ok());

  EXPECT_EQ(pool_->PrepareContext(ctx(), "SELEC nonsense").error.code(), 1064);  // syntax error
}

}  // namespace
}  // namespace kez::testing
