#include "db/driver/pool.h"

#include <errmsg.h>
#include <mysqld_error.h>

#include <charconv>
#include <mutex>

#include "db/driver/convert.h"
#include "db/driver/mysql_conn.h"
#include "db/driver/query_killer.h"

namespace kez {

using mysql::Conn;
using Clock = std::chrono::steady_clock;

// How long an idle connection is assumed alive without asking its socket.
constexpr auto kTrustedIdle = std::chrono::milliseconds(250);

struct Pool::Acquired {
  std::unique_ptr<Conn> conn;
  bool reused = false;  // taken from the idle list rather than newly opened
  Error error;
};

struct Pool::Running {
  std::unique_ptr<Conn> conn;
  PoolTx* tx = nullptr;                 // the transaction the connection goes back to, if any
  mysql::Prepared* prepared = nullptr;  // kept by conn
  MYSQL_STMT* stmt = nullptr;
  std::string_view query;
  CancelRegistration kill;  // queues the statement's kill when the context is cancelled
  std::shared_ptr<QueryKiller::Ticket> kill_ticket;  // set by that, once queued
};

// The cursor of a query: streams rows from the server and holds the
// connection until it is closed.
class MysqlRows final : public Rows {
 public:
  MysqlRows(Pool* pool, std::unique_ptr<Pool::Running> running, const Context& ctx)
      : pool_(pool), running_(std::move(running)), ctx_(ctx) {}
  ~MysqlRows() override { Close(); }

  Error Start() { return reader().Start(running_->stmt); }

  bool Next() override {
    if (done_) return false;
    if (ctx_.Done()) return Fail(ctx_.Err());
    int rc = reader().Fetch();
    if (rc == 1) {
      has_row_ = true;
      return true;
    }
    if (rc == 0) {
      done_ = true;
      has_row_ = false;
      return false;
    }
    Error err = mysql::StmtError(running_->stmt);
    if (mysql::IsConnectionError(err.code())) running_->conn->broken = true;
    return Fail(ctx_.Done() ? ctx_.Err() : err);
  }

  Error Scan(std::span<const FieldRef> dest) override {
    if (!has_row_) return Error("Scan called without a current row");
    if (dest.size() != reader().columns()) {
      return Error("the query returns " + std::to_string(reader().columns()) + " columns, " +
                   std::to_string(dest.size()) + " destinations were given");
    }
    for (size_t i = 0; i < dest.size(); ++i) {
      if (Error err = ConvertColumn(static_cast<int>(i), reader().Column(i), dest[i]); !err.ok()) return err;
    }
    return {};
  }

  Error Err() const override { return err_; }

  Error Close() override {
    if (closed_) return {};
    closed_ = true;
    has_row_ = false;
    // The rest of an unbuffered result must be read before the connection
    // can run anything else.
    while (!done_ && !running_->conn->broken) {
      int rc = reader().Fetch();
      if (rc == 1) continue;
      if (rc < 0) failed_ = true;
      done_ = true;
    }
    mysql_stmt_free_result(running_->stmt);
    if (failed_ && !running_->conn->broken) running_->conn->Forget(running_->query);
    pool_->Finish(*running_);
    return {};
  }

 private:
  bool Fail(Error err) {
    err_ = std::move(err);
    done_ = true;
    failed_ = true;
    has_row_ = false;
    return false;
  }

  Pool* pool_;
  std::unique_ptr<Pool::Running> running_;
  const Context& ctx_;
  mysql::ResultReader& reader() { return running_->prepared->results; }
  Error err_;
  bool has_row_ = false;
  bool done_ = false;
  bool failed_ = false;
  bool closed_ = false;
};

namespace {

// Runs a statement that yields no rows through the text protocol (transaction
// control, which needs no preparing).
Error RunText(Conn& conn, std::string_view sql) {
  if (mysql_real_query(conn.raw(), sql.data(), sql.size()) == 0) return {};
  Error err = mysql::LastError(conn.raw());
  if (mysql::IsConnectionError(err.code())) conn.broken = true;
  return err;
}

// Makes the session's variables say who the statement runs for, as the
// change history's triggers read them. Only a connection last used for other
// work (another account, or a restore) costs a round trip; every statement
// passes here, so a connection never carries the previous request's account.
Error ActAs(Conn& conn, const Acting& acting) {
  if (acting.records_nothing || conn.acting == acting) return {};
  std::string sql = "SET @kez_actor = ";
  sql += acting.account_id > 0 ? std::to_string(acting.account_id) : "NULL";
  sql += acting.restoring ? ", @kez_change_kind = 'restored'" : ", @kez_change_kind = NULL";
  Error err = RunText(conn, sql);
  if (err.ok()) conn.acting = acting;
  return err;
}

}  // namespace

// A transaction over one connection of the pool. While a statement runs (or
// a cursor is open) the connection is lent to it and conn_ is empty.
class PoolTx final : public Tx {
 public:
  PoolTx(Pool* pool, std::unique_ptr<Conn> conn) : pool_(pool), conn_(std::move(conn)) {}
  ~PoolTx() override { End(/*commit=*/false); }

  Result<ExecResult> ExecContext(const Context& ctx, std::string_view query,
                                 std::span<const FieldRef> args) override {
    return pool_->Exec(ctx, query, args, this);
  }
  Result<std::unique_ptr<Stmt>> PrepareContext(const Context&, std::string_view query) override {
    auto taken = Take();
    if (!taken.error.ok()) return {nullptr, taken.error};
    auto [stmt, err] = taken.conn->Prepare(query);
    if (!err.ok() && mysql::IsConnectionError(err.code())) taken.conn->broken = true;
    Return(std::move(taken.conn));
    if (!err.ok()) return {nullptr, err};
    return {std::make_unique<Stmt>(this, std::string(query)), {}};
  }
  Result<std::unique_ptr<Rows>> QueryContext(const Context& ctx, std::string_view query,
                                             std::span<const FieldRef> args) override {
    return pool_->Query(ctx, query, args, this);
  }
  Row QueryRowContext(const Context& ctx, std::string_view query, std::span<const FieldRef> args) override {
    auto [rows, err] = QueryContext(ctx, query, args);
    return Row(std::move(rows), err);
  }
  Result<std::unique_ptr<Tx>> BeginTx(const Context&) override {
    return {nullptr, Error("a transaction cannot start another")};
  }
  Error Commit() override { return End(/*commit=*/true); }

  // Lends the connection to a statement.
  Pool::Acquired Take() {
    if (ended_) return {nullptr, false, Error("the transaction has ended")};
    if (!conn_) return {nullptr, false, Error("the transaction's connection is busy with an open cursor")};
    if (conn_->broken) return {nullptr, false, Error("the transaction's connection was lost")};
    return {std::move(conn_), false, {}};
  }
  void Return(std::unique_ptr<Conn> conn) { conn_ = std::move(conn); }

 private:
  Error End(bool commit) {
    if (ended_) return commit ? Error("the transaction has ended") : Error();
    ended_ = true;
    if (!conn_) return Error("the transaction's connection is busy with an open cursor");
    Error err;
    if (conn_->broken) {
      err = Error("the transaction's connection was lost");
    } else if (commit) {
      err = RunText(*conn_, "COMMIT");
      if (!err.ok() && !conn_->broken && !RunText(*conn_, "ROLLBACK").ok()) conn_->broken = true;
    } else if (!RunText(*conn_, "ROLLBACK").ok()) {
      // Never hand on a connection that may still hold the transaction's locks.
      conn_->broken = true;
    }
    pool_->Release(std::move(conn_));
    return commit ? err : Error();
  }

  Pool* pool_;
  std::unique_ptr<Conn> conn_;
  bool ended_ = false;
};

Result<std::unique_ptr<Pool>> Pool::Open(const DbConfig& config) {
  unsigned port = 0;
  const char* begin = config.port.data();
  const char* end = begin + config.port.size();
  auto [ptr, ec] = std::from_chars(begin, end, port);
  if (ec != std::errc() || ptr != end || port > 65535) {
    return {nullptr, Error("invalid database port \"" + config.port + "\"")};
  }
  if (config.max_open < 1) return {nullptr, Error("the pool needs at least one connection")};
  // The client library sets itself up on first use, which is not thread-safe.
  static std::once_flag library_ready;
  std::call_once(library_ready, [] { mysql_library_init(0, nullptr, nullptr); });
  return {std::unique_ptr<Pool>(new Pool(config, port)), {}};
}

Pool::Pool(const DbConfig& config, unsigned port)
    : config_(config),
      port_(port),
      killer_(std::make_unique<QueryKiller>([this](unsigned long thread_id) { KillQuery(thread_id); })) {}

Pool::~Pool() = default;

Pool::Stats Pool::GetStats() const {
  std::lock_guard lock(mu_);
  return {open_, static_cast<int>(idle_.size()), waiting_, statement_errors_.load(), reachable_};
}

void Pool::NoteConnect(const Error& err) {
  std::string message;
  bool now_reachable = err.ok();
  {
    std::lock_guard lock(mu_);
    if (now_reachable == reachable_) return;
    reachable_ = now_reachable;
    if (!now_reachable) {
      unreachable_since_ = Clock::now();
      message = err.message();
    } else {
      auto away = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - unreachable_since_);
      message = "after " + std::to_string(away.count() / 1000) + "." +
                std::to_string(away.count() % 1000 / 100) + " s";
    }
  }
  if (config_.on_reachability) config_.on_reachability(now_reachable, message);
}

Pool::Acquired Pool::Acquire(const Context& ctx) {
  CancelRegistration wake;  // declared first: unregistered after the lock is released
  const bool bounded = config_.acquire_timeout.count() > 0;
  const auto deadline = Clock::now() + config_.acquire_timeout;
  std::unique_lock lock(mu_);
  for (;;) {
    if (ctx.Done()) return {nullptr, false, ctx.Err()};
    if (!idle_.empty()) {
      std::unique_ptr<Conn> conn = std::move(idle_.back());
      idle_.pop_back();
      lock.unlock();
      // A connection back from a statement a moment ago is taken on trust:
      // the check costs a system call, and a connection that died meanwhile
      // still fails safely (see Start).
      if (Clock::now() - conn->released_at < kTrustedIdle || conn->LooksAlive()) {
        return {std::move(conn), true, {}};
      }
      conn.reset();  // closed by the server while idle
      lock.lock();
      --open_;
      continue;
    }
    if (open_ < config_.max_open) {
      ++open_;
      lock.unlock();
      auto [conn, err] = Conn::Connect(config_, port_);
      NoteConnect(err);
      if (!err.ok()) {
        lock.lock();
        --open_;
        cv_.notify_one();
        return {nullptr, false, err};
      }
      return {std::move(conn), false, {}};
    }
    if (ctx.Done()) continue;
    // Registering takes the context's lock, which a cancelling thread holds
    // while it takes ours: never both in the other order.
    lock.unlock();
    if (!wake.Active()) {
      wake = ctx.OnCancel([this] {
        std::lock_guard l(mu_);
        cv_.notify_all();
      });
    }
    lock.lock();
    if (ctx.Done() || !idle_.empty() || open_ < config_.max_open) continue;
    ++waiting_;
    bool timed_out = false;
    if (!bounded) {
      cv_.wait(lock);
    } else {
      timed_out = cv_.wait_until(lock, deadline) == std::cv_status::timeout;
    }
    --waiting_;
    if (timed_out && idle_.empty() && open_ >= config_.max_open && !ctx.Done()) {
      return {nullptr, false, Busy()};
    }
  }
}

void Pool::Release(std::unique_ptr<Conn> conn) {
  if (conn->broken) {
    conn.reset();
    std::lock_guard lock(mu_);
    --open_;
    cv_.notify_one();
    return;
  }
  conn->released_at = Clock::now();
  std::lock_guard lock(mu_);
  idle_.push_back(std::move(conn));
  cv_.notify_one();
}

void Pool::Finish(Running& running) {
  running.kill = CancelRegistration();                   // waits while the kill is being queued
  if (running.kill_ticket) running.kill_ticket->Wait();  // never reuse a connection a kill may still reach
  if (running.conn->kill_sent && !running.conn->broken && !running.conn->Restore().ok()) {
    running.conn->broken = true;
  }
  if (running.tx) return running.tx->Return(std::move(running.conn));
  Release(std::move(running.conn));
}

void Pool::KillQuery(unsigned long thread_id) const {
  // Runs on the killer's thread; an unreachable server still must not hold
  // up the statements waiting for their kills for long.
  auto [conn, err] = Conn::Connect(config_, port_, /*connect_timeout_seconds=*/3);
  if (!err.ok()) return;  // the statement then runs to its end; the caller still gets Canceled
  std::string kill = "KILL QUERY " + std::to_string(thread_id);
  mysql_real_query(conn->raw(), kill.data(), kill.size());
}

Result<std::unique_ptr<Pool::Running>> Pool::Start(const Context& ctx, std::string_view query,
                                                   std::span<const FieldRef> args, PoolTx* tx) {
  // A connection found broken before the statement reached the server is
  // replaced and the statement sent again; past that point, never.
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    // A transaction's connection is never swapped for another (reused stays
    // false), so a statement of it is not sent again.
    Acquired acquired = tx ? tx->Take() : Acquire(ctx);
    if (!acquired.error.ok()) return {nullptr, acquired.error};
    auto running = std::make_unique<Running>();
    running->conn = std::move(acquired.conn);
    running->tx = tx;
    running->query = query;
    Conn* conn = running->conn.get();
    running->kill = ctx.OnCancel([this, conn, r = running.get()] {
      conn->kill_sent = true;
      r->kill_ticket = killer_->Request(conn->ThreadId());
    });
    auto fail = [&](const Error& err, bool before_server_ran_it) -> bool {
      if (mysql::IsConnectionError(err.code())) conn->broken = true;
      Finish(*running);
      return (before_server_ran_it && acquired.reused && attempt < kAttempts);
    };
    if (ctx.Done()) {
      Finish(*running);
      return {nullptr, ctx.Err()};
    }
    auto [prepared, prepare_err] = conn->Prepare(query);
    if (prepare_err.ok()) prepare_err = ActAs(*conn, CurrentActing());
    if (!prepare_err.ok()) {
      bool connection_lost = mysql::IsConnectionError(prepare_err.code());
      if (fail(prepare_err, connection_lost) && !ctx.Done()) continue;
      if (!ctx.Done()) ++statement_errors_;
      return {nullptr, ctx.Done() ? ctx.Err() : prepare_err};
    }
    MYSQL_STMT* stmt = prepared->stmt;
    if (Error bind_err = prepared->params.Bind(stmt, args); !bind_err.ok()) {
      fail(bind_err, false);
      ++statement_errors_;
      return {nullptr, bind_err};
    }
    if (mysql_stmt_execute(stmt) != 0) {
      Error exec_err = mysql::StmtError(stmt);
      // Gone before sending: the server never saw the statement.
      bool not_sent = exec_err.code() == CR_SERVER_GONE_ERROR || exec_err.code() == ER_CONNECTION_KILLED;
      if (fail(exec_err, not_sent) && !ctx.Done()) continue;
      if (!ctx.Done()) ++statement_errors_;
      return {nullptr, ctx.Done() ? ctx.Err() : exec_err};
    }
    running->prepared = prepared;
    running->stmt = stmt;
    return {std::move(running), {}};
  }
}

Result<ExecResult> Pool::ExecContext(const Context& ctx, std::string_view query,
                                     std::span<const FieldRef> args) {
  return Exec(ctx, query, args, nullptr);
}

Result<ExecResult> Pool::Exec(const Context& ctx, std::string_view query, std::span<const FieldRef> args,
                              PoolTx* tx) {
  auto [running, err] = Start(ctx, query, args, tx);
  if (!err.ok()) return {{}, err};
  ExecResult result{static_cast<int64_t>(mysql_stmt_insert_id(running->stmt)),
                    static_cast<int64_t>(mysql_stmt_affected_rows(running->stmt))};
  if (mysql_stmt_field_count(running->stmt) > 0) {
    // Rows that nobody asked for: read and drop them.
    mysql_stmt_store_result(running->stmt);
    mysql_stmt_free_result(running->stmt);
  }
  Finish(*running);
  return {result, {}};
}

Result<std::unique_ptr<Stmt>> Pool::PrepareContext(const Context& ctx, std::string_view query) {
  Acquired acquired = Acquire(ctx);
  if (!acquired.error.ok()) return {nullptr, acquired.error};
  auto [stmt, err] = acquired.conn->Prepare(query);
  if (!err.ok() && mysql::IsConnectionError(err.code())) acquired.conn->broken = true;
  Release(std::move(acquired.conn));
  if (!err.ok()) return {nullptr, err};
  return {std::make_unique<Stmt>(this, std::string(query)), {}};
}

Result<std::unique_ptr<Rows>> Pool::QueryContext(const Context& ctx, std::string_view query,
                                                 std::span<const FieldRef> args) {
  return Query(ctx, query, args, nullptr);
}

Result<std::unique_ptr<Rows>> Pool::Query(const Context& ctx, std::string_view query,
                                          std::span<const FieldRef> args, PoolTx* tx) {
  auto [running, err] = Start(ctx, query, args, tx);
  if (!err.ok()) return {nullptr, err};
  auto rows = std::make_unique<MysqlRows>(this, std::move(running), ctx);
  if (Error start = rows->Start(); !start.ok())
    return {nullptr, start};  // the destructor gives the connection back
  return {std::move(rows), {}};
}

Row Pool::QueryRowContext(const Context& ctx, std::string_view query, std::span<const FieldRef> args) {
  auto [rows, err] = QueryContext(ctx, query, args);
  return Row(std::move(rows), err);
}

Result<std::unique_ptr<Tx>> Pool::BeginTx(const Context& ctx) {
  // As in Start: a connection that turns out dead before the transaction
  // began is replaced.
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    Acquired acquired = Acquire(ctx);
    if (!acquired.error.ok()) return {nullptr, acquired.error};
    // The level applies to the next transaction only, so the connection
    // goes back to the pool at the server's default.
    Error err = RunText(*acquired.conn, "SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
    if (err.ok()) err = RunText(*acquired.conn, "START TRANSACTION");
    if (err.ok()) return {std::make_unique<PoolTx>(this, std::move(acquired.conn)), {}};
    bool lost = acquired.conn->broken;
    Release(std::move(acquired.conn));
    if (lost && acquired.reused && attempt < kAttempts && !ctx.Done()) continue;
    return {nullptr, err};
  }
}

Error Pool::Ping(const Context& ctx) {
  Acquired acquired = Acquire(ctx);
  if (!acquired.error.ok()) return acquired.error;
  Error err;
  if (mysql_ping(acquired.conn->raw()) != 0) {
    err = mysql::LastError(acquired.conn->raw());
    acquired.conn->broken = true;
  }
  Release(std::move(acquired.conn));
  return err;
}

}  // namespace kez
