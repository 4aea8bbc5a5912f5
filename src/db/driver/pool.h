// Pool: the bounded connection pool over MariaDB Connector/C, and the DBTX
// that Queries runs on. Statements go as server-side prepared statements
// (binary protocol: integers, dates and NULLs arrive typed), each connection
// keeping the statements it has prepared. Every connection's session time
// zone is UTC.
//
// Thread-safe: any number of threads run statements at once; each statement
// takes a connection of its own and gives it back on every path (a cursor
// when it is closed). When all connections are busy, callers wait. A broken
// connection is discarded and a new one opened on demand, so the pool keeps
// working after the database restarts. A caller that waits longer than the
// acquire timeout gets Busy(). Errors of the server and the client
// library are returned unchanged. A cancelled context abandons the statement
// (the server is told to kill it) and the call returns Canceled().
//
// BeginTx lends one connection to a transaction until it ends.
//
// The pool must outlive every cursor and transaction taken from it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "db/driver/dbtx.h"

namespace kez {

// TLS to the database: off unless enabled; when on, the server's certificate
// is checked against `ca_file` (or the system's CAs) and its host name.
struct DbTls {
  bool enabled = false;
  bool verify_server = true;
  std::string ca_file;    // PEM; empty: the system's CAs
  std::string cert_file;  // the client's certificate and key, when the server asks for one
  std::string key_file;
};

struct DbConfig {
  std::string host = "localhost";
  std::string port = "3306";  // text, as settings carry it
  std::string user = "kez";
  std::string password;
  std::string database = "kez";
  int max_open = 16;  // connections at most; callers wait beyond that
  // Seconds a connection may wait on the server before the statement fails
  // with a lost connection (0: no limit): a database that stops answering
  // then fails requests instead of holding their threads for ever.
  unsigned connect_timeout = 10;
  unsigned read_timeout = 30;
  unsigned write_timeout = 30;
  // How long a caller waits for a connection when all max_open are busy
  // (zero: as long as it takes). Past it the call fails with Busy(), so a
  // pool held by slow work turns requests away instead of queueing them.
  std::chrono::milliseconds acquire_timeout{5000};
  DbTls tls;
  // Told when the database stops answering (a connection cannot be made:
  // reachable false, with the client's message) and when a connection can be
  // made again after that (reachable true, with how long it was away). Called
  // once per change, outside the pool's lock, from the thread that noticed.
  std::function<void(bool reachable, const std::string& message)> on_reachability;
};

namespace mysql {
class Conn;
}
class PoolTx;
class QueryKiller;

class Pool final : public DBTX {
 public:
  // Checks the settings; connects only when a statement (or Ping) needs it.
  static Result<std::unique_ptr<Pool>> Open(const DbConfig& config);
  ~Pool() override;
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // Makes sure a connection can be had and answers.
  Error Ping(const Context& ctx);

  struct Stats {
    int open = 0;                   // connections open or being opened
    int idle = 0;                   // of those, waiting in the pool
    int waiting = 0;                // callers waiting for a connection
    uint64_t statement_errors = 0;  // statements that failed, cancellations aside, since the start
    bool reachable = true;          // the last connection attempt succeeded
  };
  Stats GetStats() const;

  Result<ExecResult> ExecContext(const Context& ctx, std::string_view query,
                                 std::span<const FieldRef> args) override;
  Result<std::unique_ptr<Stmt>> PrepareContext(const Context& ctx, std::string_view query) override;
  Result<std::unique_ptr<Rows>> QueryContext(const Context& ctx, std::string_view query,
                                             std::span<const FieldRef> args) override;
  Row QueryRowContext(const Context& ctx, std::string_view query, std::span<const FieldRef> args) override;
  Result<std::unique_ptr<Tx>> BeginTx(const Context& ctx) override;

  // A statement running on a connection of the pool; internal to the pool and
  // its cursors.
  struct Running;

 private:
  friend class MysqlRows;
  friend class PoolTx;
  explicit Pool(const DbConfig& config, unsigned port);

  struct Acquired;
  Acquired Acquire(const Context& ctx);
  void Release(std::unique_ptr<mysql::Conn> conn);
  // Takes a connection (the transaction's, when `tx` is given) and executes
  // query with args on it.
  Result<std::unique_ptr<Running>> Start(const Context& ctx, std::string_view query,
                                         std::span<const FieldRef> args, PoolTx* tx);
  Result<ExecResult> Exec(const Context& ctx, std::string_view query, std::span<const FieldRef> args,
                          PoolTx* tx);
  Result<std::unique_ptr<Rows>> Query(const Context& ctx, std::string_view query,
                                      std::span<const FieldRef> args, PoolTx* tx);
  // Gives the statement's connection back (to the pool or its transaction),
  // after repairing it when a kill was sent.
  void Finish(Running& running);
  void KillQuery(unsigned long thread_id) const;

  const DbConfig config_;
  const unsigned port_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<mysql::Conn>> idle_;
  int open_ = 0;
  int waiting_ = 0;
  std::atomic<uint64_t> statement_errors_{0};
  // The database's state as the last connection attempt found it, and since when.
  bool reachable_ = true;
  std::chrono::steady_clock::time_point unreachable_since_;
  void NoteConnect(const Error& err);
  std::unique_ptr<QueryKiller> killer_;
};

}  // namespace kez
