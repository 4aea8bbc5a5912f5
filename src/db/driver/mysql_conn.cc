/*
 * Opens MariaDB connections over TCP with UTC sessions, caches prepared statements per connection
 * by query text, and moves values between record fields and the binary protocol. A statement runs
 * through Prepare, then its ParamBinder's Bind and the execution, then its ResultReader's Start,
 * one Fetch per row and one Column per value. Both helpers own the buffers that their MYSQL_BIND
 * entries point into, so those buffers must stay in place for the execution or fetch that uses
 * them. Errors keep the client library's code, and IsConnectionError sorts out the codes that
 * leave a connection unusable.
 */
#include "db/driver/mysql_conn.h"

#include <errmsg.h>
#include <mysqld_error.h>
#include <poll.h>

#include "core/record.h"
#include "db/driver/pool.h"

namespace kez::mysql {
namespace {

// Statements kept per connection before the cache starts afresh; far above
// the number of statements the system has.
constexpr size_t kMaxKeptStatements = 256;
// Starting size of every text or bytes column buffer. A longer value makes Fetch grow that buffer
// to the value's full length, and the grown buffer is kept for later rows.
constexpr unsigned long kInitialTextBuffer = 256;

// The zero timestamp maps to the all-zero struct, which is the zero date. Other values become UTC
// civil fields, and nanoseconds become microseconds with truncation: 123456789 ns gives 123456.
MYSQL_TIME ToMysqlTime(const Timestamp& t) {
  MYSQL_TIME m{};
  m.time_type = MYSQL_TIMESTAMP_DATETIME;
  if (t.IsZero()) return m;  // the zero date
  CivilTime c = t.UTC().Civil();
  m.year = c.year;
  m.month = c.month;
  m.day = c.day;
  m.hour = c.hour;
  m.minute = c.minute;
  m.second = c.second;
  m.second_part = c.nanosecond / 1000;
  return m;
}

// Types that Layout reads as raw bytes instead of text when the column also has the charset number
// checked there.
bool IsTextType(enum_field_types type) {
  switch (type) {
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_GEOMETRY:
    case MYSQL_TYPE_JSON: return true;
    default: return false;
  }
}

}  // namespace

// Message and code of the last call on the connection. The code is what IsConnectionError and the
// retry decisions look at.
Error LastError(MYSQL* mysql) { return Error(mysql_error(mysql), static_cast<int>(mysql_errno(mysql))); }

Error StmtError(MYSQL_STMT* stmt) {
  return Error(mysql_stmt_error(stmt), static_cast<int>(mysql_stmt_errno(stmt)));
}

// Every client-side code in the CR_ range counts, together with three server codes for a killed
// connection, a shutdown and an idle close.
bool IsConnectionError(int code) {
  return (code >= CR_MIN_ERROR && code <= CR_MAX_ERROR) || code == ER_CONNECTION_KILLED ||
         code == ER_SERVER_SHUTDOWN || code == 4031 /* idle connection closed by the server */;
}

// Options must all be set before mysql_real_connect. A failed connect closes the handle and
// returns nothing.
Result<std::unique_ptr<Conn>> Conn::Connect(const DbConfig& config, unsigned port,
                                            unsigned connect_timeout_seconds) {
  MYSQL* m = mysql_init(nullptr);
  if (m == nullptr) return {nullptr, Error("cannot allocate a database connection")};
  // Always TCP, also for "localhost", which the client library would
  // otherwise take as its Unix socket.
  unsigned int protocol = MYSQL_PROTOCOL_TCP;
  mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
  // A nonzero argument overrides the configured time-out: 3 with a configured 10 gives 3, and 0
  // gives 10. A time-out of 0 sets no option and leaves the library default.
  unsigned connect_timeout = connect_timeout_seconds > 0 ? connect_timeout_seconds : config.connect_timeout;
  unsigned read_timeout = config.read_timeout;
  unsigned write_timeout = config.write_timeout;
  if (connect_timeout > 0) mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &connect_timeout);
  if (read_timeout > 0) mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &read_timeout);
  if (write_timeout > 0) mysql_optionsv(m, MYSQL_OPT_WRITE_TIMEOUT, &write_timeout);
  mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  if (config.tls.enabled) {
    // Enforced: a server that does not offer TLS is refused, never used in
    // the clear.
    my_bool on = 1;
    // Server verification follows the configuration. CA, certificate and key are passed only when
    // their paths are non-empty.
    my_bool verify = config.tls.verify_server ? 1 : 0;
    mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
    mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    if (!config.tls.ca_file.empty()) mysql_optionsv(m, MYSQL_OPT_SSL_CA, config.tls.ca_file.c_str());
    if (!config.tls.cert_file.empty()) mysql_optionsv(m, MYSQL_OPT_SSL_CERT, config.tls.cert_file.c_str());
    if (!config.tls.key_file.empty()) mysql_optionsv(m, MYSQL_OPT_SSL_KEY, config.tls.key_file.c_str());
  }
  // Date-times are written and read as UTC, NOW() included.
  mysql_optionsv(m, MYSQL_INIT_COMMAND, "SET time_zone = '+00:00'");
  // An empty database name connects without a default schema.
  const char* database = config.database.empty() ? nullptr : config.database.c_str();
  if (mysql_real_connect(m, config.host.c_str(), config.user.c_str(), config.password.c_str(), database, port,
                         nullptr, 0) == nullptr) {
    // The error is read before mysql_close, which frees the handle it comes from.
    Error err = LastError(m);
    mysql_close(m);
    return {nullptr, err};
  }
  // From here the Conn owns the handle and its destructor closes it.
  return {std::unique_ptr<Conn>(new Conn(m)), {}};
}

Conn::~Conn() {
  // Cached statements belong to the connection, so they are closed before it.
  for (auto& [query, prepared] : statements_) mysql_stmt_close(prepared->stmt);
  mysql_close(mysql_);
}

// The poll has a zero time-out and asks only for readability. An idle connection should have
// nothing to read, so pending data, EOF or an error all count as dead, and a failed poll also
// returns false.
bool Conn::LooksAlive() {
  pollfd p{static_cast<int>(mysql_get_socket(mysql_)), POLLIN, 0};
  return poll(&p, 1, 0) == 0;
}

// A hit returns the same Prepared, so its argument and result buffers are reused. The transparent
// hash looks up a string_view without building a string.
Result<Prepared*> Conn::Prepare(std::string_view query) {
  if (auto it = statements_.find(query); it != statements_.end()) return {it->second.get(), {}};
  // When the cache is full, every kept statement is closed and dropped. With 256 cached, a 257th
  // new query text empties the cache first, so a Prepared from an earlier call must not be held
  // across a later Prepare on the same Conn.
  if (statements_.size() >= kMaxKeptStatements) {
    for (auto& [q, prepared] : statements_) mysql_stmt_close(prepared->stmt);
    statements_.clear();
  }
  MYSQL_STMT* stmt = mysql_stmt_init(mysql_);
  if (stmt == nullptr) return {nullptr, LastError(mysql_)};
  // A failed prepare closes the handle and caches nothing, so the next call prepares again.
  if (mysql_stmt_prepare(stmt, query.data(), query.size()) != 0) {
    Error err = StmtError(stmt);
    mysql_stmt_close(stmt);
    return {nullptr, err};
  }
  auto prepared = std::make_unique<Prepared>();
  prepared->stmt = stmt;
  Prepared* raw = prepared.get();
  // The key is an owned copy of the query text. The raw pointer stays valid until Forget, a cache
  // reset or the Conn's destruction.
  statements_.emplace(std::string(query), std::move(prepared));
  return {raw, {}};
}

// An unknown query is a no-op.
void Conn::Forget(std::string_view query) {
  if (auto it = statements_.find(query); it != statements_.end()) {
    mysql_stmt_close(it->second->stmt);
    statements_.erase(it);
  }
}

// Succeeds only once "DO 0" runs. Success clears kill_sent; failure returns the error and leaves
// the flag set.
Error Conn::Restore() {
  // A kill that arrives between two statements may still hit the next one;
  // a harmless statement absorbs it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (mysql_query(mysql_, "DO 0") == 0) {
      kill_sent = false;
      return {};
    }
    // Only an interrupted statement, the late kill, earns the second try. Any other failure ends
    // the loop at once.
    if (mysql_errno(mysql_) != ER_QUERY_INTERRUPTED) break;
  }
  return LastError(mysql_);
}

// The argument count must equal the placeholder count: 2 placeholders with 3 arguments give an
// error and bind nothing.
Error ParamBinder::Bind(MYSQL_STMT* stmt, std::span<const FieldRef> args) {
  unsigned long expected = mysql_stmt_param_count(stmt);
  if (expected != args.size()) {
    return Error("the statement takes " + std::to_string(expected) + " arguments, " +
                 std::to_string(args.size()) + " were given");
  }
  // With no arguments, no binding is made at all.
  if (args.empty()) return {};
  // The three vectors are sized once before the loop, so the addresses taken below stay valid
  // until the next Bind on this binder.
  binds_.assign(args.size(), MYSQL_BIND{});
  ints_.assign(args.size(), 0);
  times_.assign(args.size(), MYSQL_TIME{});
  for (size_t i = 0; i < args.size(); ++i) {
    MYSQL_BIND& b = binds_[i];
    const void* p = args[i].ptr;
    // Every integer and bool kind is widened to a 64-bit integer held in ints_[i].
    auto set_int = [&](long long v) {
      ints_[i] = v;
      b.buffer_type = MYSQL_TYPE_LONGLONG;
      b.buffer = &ints_[i];
    };
    // The bind points straight at the caller's string, so that string must live until the
    // statement has executed.
    auto set_text = [&](const std::string& s) {
      b.buffer_type = MYSQL_TYPE_STRING;
      b.buffer = const_cast<char*>(s.data());
      b.buffer_length = s.size();
    };
    // The converted time is stored in times_[i], the slot that the bind points to.
    auto set_time = [&](const Timestamp& t) {
      times_[i] = ToMysqlTime(t);
      b.buffer_type = MYSQL_TYPE_DATETIME;
      b.buffer = &times_[i];
    };
    // For NULL only the buffer type is set; the buffer stays empty.
    auto set_null = [&] { b.buffer_type = MYSQL_TYPE_NULL; };
    switch (args[i].kind) {
      case FieldKind::kInt32: set_int(*static_cast<const int32_t*>(p)); break;
      case FieldKind::kInt8: set_int(*static_cast<const int8_t*>(p)); break;
      // A bool is sent as the integer 0 or 1.
      case FieldKind::kBool: set_int(*static_cast<const bool*>(p) ? 1 : 0); break;
      case FieldKind::kText: set_text(*static_cast<const std::string*>(p)); break;
      case FieldKind::kDocumentsType: set_text(static_cast<const DocumentsType*>(p)->value); break;
      case FieldKind::kUsersType: set_text(static_cast<const UsersType*>(p)->value); break;
      case FieldKind::kTimestamp: set_time(*static_cast<const Timestamp*>(p)); break;
      // For each nullable or optional kind, an unset value becomes SQL NULL and a set one binds
      // like its plain kind.
      case FieldKind::kNullableString: {
        auto* v = static_cast<const NullableString*>(p);
        v->Valid ? set_text(v->String) : set_null();
        break;
      }
      case FieldKind::kNullableInt32: {
        auto* v = static_cast<const NullableInt32*>(p);
        v->Valid ? set_int(v->Int32) : set_null();
        break;
      }
      case FieldKind::kNullableBool: {
        auto* v = static_cast<const NullableBool*>(p);
        v->Valid ? set_int(v->Bool ? 1 : 0) : set_null();
        break;
      }
      case FieldKind::kNullableTime: {
        auto* v = static_cast<const NullableTime*>(p);
        v->Valid ? set_time(v->Time) : set_null();
        break;
      }
      case FieldKind::kRaw: {
        auto* v = static_cast<const RawValue*>(p);
        v->Valid ? set_text(v->Bytes) : set_null();
        break;
      }
      case FieldKind::kOptionalText: {
        auto* v = static_cast<const std::optional<std::string>*>(p);
        v->has_value() ? set_text(**v) : set_null();
        break;
      }
      case FieldKind::kOptionalInt32: {
        auto* v = static_cast<const std::optional<int32_t>*>(p);
        v->has_value() ? set_int(**v) : set_null();
        break;
      }
    }
  }
  // The library reads binds_ from here on, which is why the binder keeps its vectors until the
  // next Bind.
  if (mysql_stmt_bind_param(stmt, binds_.data()) != 0) return StmtError(stmt);
  return {};
}

// A statement with no result columns is refused, so statements that return no rows must not pass
// through a reader.
Error ResultReader::Start(MYSQL_STMT* stmt) {
  stmt_ = stmt;
  unsigned count = mysql_stmt_field_count(stmt);
  const MYSQL_FIELD* fields = stmt->fields;
  if (count == 0 || fields == nullptr) return Error("the statement returns no rows");
  // The layout is rebuilt only when the columns differ, so grown text buffers carry over between
  // executions of the same query.
  if (!SameColumns(count, fields)) Layout(count, fields);
  // Binding is redone on every Start, also when the layout is reused.
  if (mysql_stmt_bind_result(stmt, binds_.data()) != 0) return StmtError(stmt);
  return {};
}

// Compares count, then type, flags, charset and name for each column; any difference forces a new
// layout.
bool ResultReader::SameColumns(unsigned count, const MYSQL_FIELD* fields) const {
  if (buffers_.size() != count) return false;
  for (unsigned i = 0; i < count; ++i) {
    const Buffer& b = buffers_[i];
    if (b.field_type != fields[i].type || b.field_flags != fields[i].flags ||
        b.charset != fields[i].charsetnr || b.name != fields[i].name) {
      return false;
    }
  }
  return true;
}

// Binds hold addresses inside buffers_, so buffers_ must not be resized or reassigned between this
// call and the fetches that use them.
void ResultReader::Layout(unsigned count, const MYSQL_FIELD* fields) {
  buffers_.assign(count, Buffer{});
  binds_.assign(count, MYSQL_BIND{});
  for (unsigned i = 0; i < count; ++i) {
    Buffer& buf = buffers_[i];
    MYSQL_BIND& b = binds_[i];
    const MYSQL_FIELD& f = fields[i];
    buf.name = f.name;
    buf.field_type = f.type;
    buf.field_flags = f.flags;
    buf.charset = f.charsetnr;
    b.is_null = &buf.is_null;
    b.error = &buf.error;
    b.length = &buf.length;
    switch (f.type) {
      case MYSQL_TYPE_TINY:
      case MYSQL_TYPE_SHORT:
      case MYSQL_TYPE_INT24:
      case MYSQL_TYPE_LONG:
      case MYSQL_TYPE_LONGLONG:
      case MYSQL_TYPE_YEAR:
        // All integer types, YEAR included, are read as 64 bits. With the unsigned flag, the
        // maximum BIGINT UNSIGNED is stored as -1 and Column casts it back to
        // 18446744073709551615.
        buf.type = (f.flags & UNSIGNED_FLAG) ? ColumnValue::Type::kUint : ColumnValue::Type::kInt;
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.is_unsigned = static_cast<my_bool>((f.flags & UNSIGNED_FLAG) != 0);
        b.buffer = &buf.int_value;
        break;
      case MYSQL_TYPE_FLOAT:
      case MYSQL_TYPE_DOUBLE:
        buf.type = ColumnValue::Type::kDouble;
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &buf.double_value;
        break;
      // Dates and date-times share one DATETIME buffer; a plain date comes back with a zero time
      // of day.
      case MYSQL_TYPE_DATE:
      case MYSQL_TYPE_NEWDATE:
      case MYSQL_TYPE_DATETIME:
      case MYSQL_TYPE_TIMESTAMP:
        buf.type = ColumnValue::Type::kTime;
        b.buffer_type = MYSQL_TYPE_DATETIME;
        b.buffer = &buf.time;
        break;
      // Everything else arrives as a string, which includes decimals and times of day. A text-like
      // type with the charset number checked here becomes kBytes, and everything else becomes
      // kText.
      default:
        // Text, decimals (as their text), times of day and anything else.
        buf.type =
            (f.charsetnr == 63 && IsTextType(f.type)) ? ColumnValue::Type::kBytes : ColumnValue::Type::kText;
        buf.text.resize(kInitialTextBuffer);
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = buf.text.data();
        b.buffer_length = buf.text.size();
        break;
    }
  }
}

// The library's fetch code is mapped to 1 for a row, 0 for the end and -1 for a failure. On
// truncation the row is still returned after the repair below.
int ResultReader::Fetch() {
  int rc = mysql_stmt_fetch(stmt_);
  if (rc == 0) return 1;
  if (rc == MYSQL_NO_DATA) return 0;
  if (rc != MYSQL_DATA_TRUNCATED) return -1;
  // A text longer than its buffer: grow the buffer and fetch that column again.
  bool rebind = false;
  for (size_t i = 0; i < buffers_.size(); ++i) {
    Buffer& buf = buffers_[i];
    MYSQL_BIND& b = binds_[i];
    // length holds the value's full size. For a 1000-byte text in a 256-byte buffer, the buffer
    // grows to 1000 and that column is fetched again from offset 0.
    if (b.buffer_type != MYSQL_TYPE_STRING || buf.is_null || buf.length <= buf.text.size()) continue;
    buf.text.resize(buf.length);
    b.buffer = buf.text.data();
    b.buffer_length = buf.text.size();
    if (mysql_stmt_fetch_column(stmt_, &b, static_cast<unsigned>(i), 0) != 0) return -1;
    rebind = true;
  }
  // The bind is renewed because the buffer address changed; without it, later fetches would write
  // into the freed memory.
  if (rebind && mysql_stmt_bind_result(stmt_, binds_.data()) != 0) return -1;
  return 1;
}

// The name is always set. A NULL column keeps ColumnValue's default type, and text points into the
// buffer, so it is valid only until the next Fetch or Layout.
ColumnValue ResultReader::Column(size_t index) const {
  const Buffer& buf = buffers_[index];
  ColumnValue c;
  c.name = buf.name;
  if (buf.is_null) return c;
  c.type = buf.type;
  switch (buf.type) {
    case ColumnValue::Type::kInt: c.int_value = buf.int_value; break;
    case ColumnValue::Type::kUint: c.uint_value = static_cast<unsigned long long>(buf.int_value); break;
    case ColumnValue::Type::kDouble: c.double_value = buf.double_value; break;
    case ColumnValue::Type::kTime:
      // second_part holds microseconds, so it is multiplied into nanoseconds: 123456 becomes
      // 123456000.
      c.time = CivilTime{static_cast<int>(buf.time.year),
                         static_cast<int>(buf.time.month),
                         static_cast<int>(buf.time.day),
                         static_cast<int>(buf.time.hour),
                         static_cast<int>(buf.time.minute),
                         static_cast<int>(buf.time.second),
                         static_cast<int>(buf.time.second_part * 1000)};
      break;
    default: c.text = std::string_view(buf.text.data(), buf.length); break;
  }
  return c;
}

}  // namespace kez::mysql
