// One MariaDB connection with the statements prepared on it, and the binding
// of arguments and result columns in the binary protocol. Internal to the
// pool; a Conn is used by one thread at a time.
#pragma once

#include <mysql.h>

#include <atomic>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/column_value.h"
#include "db/error.h"
#include "db/record.h"

namespace kez {
struct DbConfig;
}

namespace kez::mysql {

// The error that the connection or statement reports, unchanged.
Error LastError(MYSQL* mysql);
Error StmtError(MYSQL_STMT* stmt);
// Errors after which the connection cannot be trusted any more.
bool IsConnectionError(int code);

class Conn {
 public:
  static Result<std::unique_ptr<Conn>> Connect(const DbConfig& config, unsigned port);
  ~Conn();
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  MYSQL* raw() { return mysql_; }
  unsigned long ThreadId() { return mysql_thread_id(mysql_); }
  // False when the server closed the connection while it sat idle (a
  // restart, a time-out, a kill): such a socket is readable.
  bool LooksAlive();
  // The statement for query, prepared on first use and kept.
  Result<MYSQL_STMT*> Prepare(std::string_view query);
  // Drops a kept statement whose state is in doubt after a failure.
  void Forget(std::string_view query);
  // After a kill was sent: makes sure the connection answers again.
  Error Restore();

  bool broken = false;
  std::atomic<bool> kill_sent = false;

 private:
  explicit Conn(MYSQL* mysql) : mysql_(mysql) {}
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  MYSQL* mysql_;
  std::unordered_map<std::string, MYSQL_STMT*, Hash, std::equal_to<>> statements_;
};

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
  ResultReader() = default;
  ~ResultReader();
  ResultReader(const ResultReader&) = delete;
  ResultReader& operator=(const ResultReader&) = delete;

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
  };
  MYSQL_STMT* stmt_ = nullptr;
  MYSQL_RES* meta_ = nullptr;
  std::vector<MYSQL_BIND> binds_;
  std::vector<Buffer> buffers_;
};

}  // namespace kez::mysql
