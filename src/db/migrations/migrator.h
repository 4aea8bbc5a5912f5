// Brings a database's schema up to the migrations this program knows, and
// tells how far a database is. The table schema_migrations holds one row
// per migration a database has taken; a database without it has taken none.
//
// Migrate holds one connection of db (BeginTx) for its whole run and takes
// the named lock "kez_migrate:<database>" (GET_LOCK) on it, so that of two
// processes starting at once the second waits and then finds nothing left to
// do. It refuses a database that holds a migration this program does not
// know (one migrated by a newer release) before changing anything. It logs
// nothing: it returns what it applied, and the caller reports it.
//
// Schema changes are not transactional in MariaDB: each CREATE, ALTER or DROP
// commits by itself. When a statement fails, the statements of that
// migration before it stay applied and the migration is not recorded; the
// next run starts it again from its first statement, which is why each
// migration must be safe to run again over its own partial work (IF NOT
// EXISTS, IF EXISTS). A migration that only changes rows is applied whole or
// not at all.
#pragma once

#include <string>
#include <vector>

#include "core/context.h"
#include "core/error.h"
#include "db/driver/dbtx.h"
#include "db/migrations/migration.h"

namespace kez::migrations {

struct Applied {
  int version = 0;
  std::string name;
  friend bool operator==(const Applied&, const Applied&) = default;
};

// "0002": a version as its file name writes it.
std::string VersionText(int version);

struct MigrateOptions {
  // How long to wait for another process that is migrating the same database.
  int lock_timeout_seconds = 600;
};

// Applies the migrations of `known` that the database lacks, in order, each
// recorded as it completes. Returns the ones it applied; with an error, those
// it applied before the failure (the error names the migration and the
// statement that failed).
Result<std::vector<Applied>> Migrate(DBTX& db, const Context& ctx, const std::vector<Migration>& known,
                                     const MigrateOptions& options = {});
// The same with the migrations compiled into this program.
Result<std::vector<Applied>> Migrate(DBTX& db, const Context& ctx);

struct Status {
  struct Row {
    int version = 0;
    std::string name;
    std::string applied_at;  // "2026-01-31 08:15:02" (UTC)
    bool known = true;       // false: this program has no such migration
  };
  std::vector<Row> applied;      // in version order
  std::vector<Applied> pending;  // known, not yet applied, in order
};

// What the database has taken and what it still lacks of `known`.
Result<Status> GetStatus(DBTX& db, const Context& ctx, const std::vector<Migration>& known);

}  // namespace kez::migrations
