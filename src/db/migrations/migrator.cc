#include "db/migrations/migrator.h"

#include <mysqld_error.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>

namespace kez::migrations {
namespace {

// The lock is per database, so that databases of one server (the tests'
// throwaway ones, say) migrate side by side; lock names stop at 64 characters.
constexpr std::string_view kLockSql = "SELECT GET_LOCK(LEFT(CONCAT('kez_migrate:', DATABASE()), 64), ?)";
constexpr std::string_view kUnlockSql = "SELECT RELEASE_LOCK(LEFT(CONCAT('kez_migrate:', DATABASE()), 64))";
constexpr std::string_view kRecordSql =
    "INSERT IGNORE INTO schema_migrations (version, name, applied_at) VALUES (?, ?, UTC_TIMESTAMP(6))";

// The versions a database has taken, in order; none when it has no
// schema_migrations table yet.
Result<std::vector<Status::Row>> ReadApplied(DBTX& db, const Context& ctx) {
  Result<std::vector<Status::Row>> out;
  auto [rows, err] = db.QueryContext(
      ctx,
      "SELECT version, name, DATE_FORMAT(applied_at, '%Y-%m-%d %H:%i:%s') FROM schema_migrations "
      "ORDER BY version",
      {});
  if (err.code() == ER_NO_SUCH_TABLE) return out;
  if (!err.ok()) {
    out.error = err;
    return out;
  }
  while (rows->Next()) {
    Status::Row& row = out.value.emplace_back();
    std::array<FieldRef, 3> dest{Ref(row.version), Ref(row.name), Ref(row.applied_at)};
    if (Error scan = rows->Scan(dest); !scan.ok()) {
      out.error = scan;
      return out;
    }
  }
  Error close = rows->Close();
  out.error = !rows->Err().ok() ? rows->Err() : close;
  return out;
}

bool IsKnown(int version, const std::vector<Migration>& known) {
  for (const Migration& m : known) {
    if (m.version == version) return true;
  }
  return false;
}

std::string Describe(const Migration& m) { return VersionText(m.version) + " " + m.name; }

// Takes the migration lock on tx's connection. Sets *held when it holds it;
// an error when another process kept it for the whole time-out.
Error Lock(DBTX& tx, const Context& ctx, int timeout_seconds, bool* held) {
  *held = false;
  NullableInt32 got;
  std::array<FieldRef, 1> args{Ref(timeout_seconds)};
  std::array<FieldRef, 1> dest{Ref(got)};
  Error err = tx.QueryRowContext(ctx, kLockSql, args).Scan(dest);
  // A Galera cluster refuses named locks. Without one, two processes starting
  // at once may both apply a migration; the migrations are written to be run
  // again safely (see migrator.h), so the second run does no harm.
  if (err.code() == ER_NOT_SUPPORTED_YET) return {};
  if (!err.ok()) return Error("cannot take the migration lock: " + err.message(), err.code());
  if (!got.Valid || got.Int32 != 1) {
    return Error("another kez process is migrating this database: gave up waiting for its lock after " +
                 std::to_string(timeout_seconds) + " s");
  }
  *held = true;
  return {};
}

// The change history is kept by triggers: a database user that may not make
// them stops the upgrade (rather than leave changes unrecorded), and is told
// what to grant.
std::string TriggerPrivilegeHint(std::string_view statement, const Error& err) {
  if (statement.find("TRIGGER") == std::string_view::npos) return "";
  if (err.code() != ER_TABLEACCESS_DENIED_ERROR && err.code() != ER_SPECIFIC_ACCESS_DENIED_ERROR &&
      err.code() != ER_BINLOG_CREATE_ROUTINE_NEED_SUPER)
    return "";
  return " -- the history of changes needs triggers: give the database user the TRIGGER privilege on kez's "
         "database (GRANT ALL PRIVILEGES ON kez.* includes it), and where binary logging is on (a Galera "
         "cluster too) set log_bin_trust_function_creators=ON; see docs/operations.md";
}

// Runs one migration on tx and records it. Schema changes commit by
// themselves; the explicit transaction keeps the row changes of a migration
// and its record together.
Error Apply(DBTX& tx, const Context& ctx, const Migration& m) {
  if (Error err = tx.ExecContext(ctx, "START TRANSACTION", {}).error; !err.ok()) {
    return Error("migration " + Describe(m) + ": " + err.message(), err.code());
  }
  for (size_t i = 0; i < m.statements.size(); ++i) {
    if (Error err = tx.ExecContext(ctx, m.statements[i], {}).error; !err.ok()) {
      return Error("migration " + Describe(m) + " failed at statement " + std::to_string(i + 1) + " of " +
                       std::to_string(m.statements.size()) + ": " + err.message() +
                       TriggerPrivilegeHint(m.statements[i], err) +
                       (i > 0 ? " (the schema changes of the statements before it stay applied)" : ""),
                   err.code());
    }
  }
  // The file records itself as its last statement; recording here too keeps
  // a file that forgot to from being applied again at every start.
  std::array<FieldRef, 2> args{Ref(m.version), Ref(m.name)};
  Error err = tx.ExecContext(ctx, kRecordSql, args).error;
  if (err.ok()) err = tx.ExecContext(ctx, "COMMIT", {}).error;
  if (!err.ok()) return Error("migration " + Describe(m) + ": recording it: " + err.message(), err.code());
  return {};
}

Result<std::vector<Applied>> MigrateLocked(DBTX& tx, const Context& ctx,
                                           const std::vector<Migration>& known) {
  Result<std::vector<Applied>> out;
  auto [applied, read_err] = ReadApplied(tx, ctx);
  if (!read_err.ok()) {
    out.error = Error("cannot read schema_migrations: " + read_err.message(), read_err.code());
    return out;
  }
  std::set<int> done;
  for (const Status::Row& row : applied) {
    if (!IsKnown(row.version, known)) {
      std::string range = known.empty() ? "none" : "up to " + VersionText(known.back().version);
      out.error = Error("the database has migration " + VersionText(row.version) + " " + row.name +
                        ", which this program does not know (it knows " + range +
                        "): it was migrated by a newer release of kez; run that release or a later one");
      return out;
    }
    done.insert(row.version);
  }
  for (const Migration& m : known) {
    if (done.contains(m.version)) continue;
    if (Error err = Apply(tx, ctx, m); !err.ok()) {
      out.error = err;
      return out;
    }
    out.value.push_back({m.version, m.name});
  }
  return out;
}

}  // namespace

std::string VersionText(int version) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%04d", version);
  return text.data();
}

Result<std::vector<Applied>> Migrate(DBTX& db, const Context& ctx, const std::vector<Migration>& known,
                                     const MigrateOptions& options) {
  Result<std::vector<Applied>> out;
  // The named lock belongs to a connection, so everything runs on the one
  // connection of a transaction.
  auto [tx, begin_err] = db.BeginTx(ctx);
  if (!begin_err.ok()) {
    out.error = Error("cannot start migrating: " + begin_err.message(), begin_err.code());
    return out;
  }
  bool held = false;
  if (Error err = Lock(*tx, ctx, options.lock_timeout_seconds, &held); !err.ok()) {
    out.error = err;
    return out;
  }
  out = MigrateLocked(*tx, ctx, known);
  if (held) {
    // Released even when ctx was cancelled: the connection goes back to the
    // pool afterwards and must not keep the lock there.
    NullableInt32 released;
    std::array<FieldRef, 1> dest{Ref(released)};
    Error err = tx->QueryRowContext(Context::Background(), kUnlockSql, {}).Scan(dest);
    if (!err.ok() && out.error.ok()) out.error = Error("cannot release the migration lock: " + err.message());
  }
  // On a failure the transaction is rolled back (by its destructor): the row
  // changes of the failed migration go, its committed schema changes stay.
  if (out.error.ok()) out.error = tx->Commit();
  return out;
}

Result<std::vector<Applied>> Migrate(DBTX& db, const Context& ctx) {
  auto [known, err] = Known();
  if (!err.ok()) return {{}, err};
  return Migrate(db, ctx, known);
}

Result<Status> GetStatus(DBTX& db, const Context& ctx, const std::vector<Migration>& known) {
  Result<Status> out;
  auto [applied, err] = ReadApplied(db, ctx);
  if (!err.ok()) {
    out.error = Error("cannot read schema_migrations: " + err.message(), err.code());
    return out;
  }
  std::set<int> done;
  for (Status::Row& row : applied) {
    row.known = IsKnown(row.version, known);
    done.insert(row.version);
  }
  out.value.applied = std::move(applied);
  for (const Migration& m : known) {
    if (!done.contains(m.version)) out.value.pending.push_back({m.version, m.name});
  }
  return out;
}

}  // namespace kez::migrations
