// One MariaDB connection with the statements prepared on it, and the binding
// of arguments and result columns in the binary protocol. Internal to the
// pool; a Conn is used by one thread at a time.
#pragma once

#include <mysql.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/acting.h"
#include "core/column_value.h"
#include "core/error.h"
#include "core/record.h"

namespace kez {
struct DbConfig;
}

namespace kez::mysql {

// The error that the connection or statement reports, unchanged.
Error LastError(MYSQL* mysql);
Error StmtError(MYSQL_STMT* stmt);
// Errors after which the connection cannot be trusted any more.
bool IsConnectionError(int code);

// Binds statement arguments; keeps what the binding points to until the
// statement has executed.
class ParamBinder {
 public:
  Error Bind(MYSQL_STMT* stmt, std::span<const FieldRef> args);

 private:
  std::vector<MYSQL_BIND> binds_;
  std::vector<long long> ints_;
  std::vector<MYSQL_TIME> times_;
};

// Fetches the rows of an executed statement one at a time (unbuffered) and
// presents their columns.
class ResultReader {
 public:
  // Binds the columns of the executed stmt, reusing the buffers of the
  // previous execution when the columns are the same.
  Error Start(MYSQL_STMT* stmt);
  // 1: a row is there; 0: no more rows; -1: failure (see the statement's error).
  int Fetch();
  size_t columns() const { return buffers_.size(); }
  ColumnValue Column(size_t index) const;

 private:
  struct Buffer {
    ColumnValue::Type type = ColumnValue::Type::kNull;
    long long int_value = 0;
    double double_value = 0;
    MYSQL_TIME time{};
    std::vector<char> text;
    unsigned long length = 0;
    my_bool is_null = 0;
    my_bool error = 0;
    std::string name;
    enum_field_types field_type = MYSQL_TYPE_NULL;
    unsigned field_flags = 0;
    unsigned charset = 0;
  };
  bool SameColumns(unsigned count, const MYSQL_FIELD* fields) const;
  void Layout(unsigned count, const MYSQL_FIELD* fields);

  MYSQL_STMT* stmt_ = nullptr;
  std::vector<MYSQL_BIND> binds_;
  std::vector<Buffer> buffers_;
};

// A statement prepared on a connection, with its argument and result
// buffers, kept for the next execution of the same text.
struct Prepared {
  MYSQL_STMT* stmt = nullptr;
  ParamBinder params;
  ResultReader results;
};

class Conn {
 public:
  // connect_timeout_seconds 0 takes the configured connect time-out.
  static Result<std::unique_ptr<Conn>> Connect(const DbConfig& config, unsigned port,
                                               unsigned connect_timeout_seconds = 0);
  ~Conn();
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  MYSQL* raw() { return mysql_; }
  unsigned long ThreadId() { return mysql_thread_id(mysql_); }
  // False when the server closed the connection while it sat idle (a
  // restart, a time-out, a kill): such a socket is readable.
  bool LooksAlive();
  // The statement for query, prepared on first use and kept.
  Result<Prepared*> Prepare(std::string_view query);
  // Drops a kept statement whose state is in doubt after a failure.
  void Forget(std::string_view query);
  // After a kill was sent: makes sure the connection answers again.
  Error Restore();

  bool broken = false;
  std::atomic<bool> kill_sent = false;
  // When the connection last went back to the pool.
  std::chrono::steady_clock::time_point released_at;
  // What the session's @kez_actor and @kez_change_kind hold (both NULL on a
  // new connection); the pool sets them before a statement of other work.
  Acting acting;

 private:
  explicit Conn(MYSQL* mysql) : mysql_(mysql) {}
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  MYSQL* mysql_;
  std::unordered_map<std::string, std::unique_ptr<Prepared>, Hash, std::equal_to<>> statements_;
};

}  // namespace kez::mysql
