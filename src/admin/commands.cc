/*
 * Parses kez-admin's command line and dispatches it: account commands go to RunAccountCommand
 * after a usage check, and migrate or migrate --status go to the migrator. Each run opens a pool
 * with one connection from the server's database settings, and only after the arguments are
 * accepted, so wrong usage exits 2 without touching the database. For migrate, the migrations
 * built into this program are loaded before connecting, so a failure to load them exits 1 without
 * a connection.
 */
#include "admin/commands.h"

#include <memory>
#include <string_view>
#include <vector>

#include "admin/account_commands.h"
#include "core/context.h"
#include "db/driver/pool.h"
#include "db/migrations/migrator.h"
#include "server/db_settings.h"

namespace kez::admin {
namespace {

constexpr std::string_view kUsage =
    "usage: kez-admin migrate            apply the migrations the database lacks\n"
    "       kez-admin migrate --status   list the migrations applied and pending\n"
    "       kez-admin create-user NAME --role administrator|staff|read-only   (password on standard input)\n"
    "       kez-admin create-token NAME TOKEN-NAME [--role ROLE]\n"
    "       kez-admin reset-password NAME   (password on standard input)\n";

// The server's database settings. Reads have no time-out: changing a large
// table may take longer than a request would be allowed to wait.
DbConfig ConfigFromEnv() {
  DbConfig config = DatabaseSettings();
  // kez-admin runs its statements one after another, so it opens one connection.
  config.max_open = 1;
  config.read_timeout = 0;
  return config;
}

int Migrate(Pool& pool, const std::vector<migrations::Migration>& known, std::ostream& out,
            std::ostream& err) {
  auto [applied, migrate_err] = migrations::Migrate(pool, Context::Background(), known);
  // Migrations applied before a failure are still printed, so the output shows how far the run
  // got.
  for (const migrations::Applied& a : applied) {
    out << "Applied migration " << migrations::VersionText(a.version) << " " << a.name << "\n";
  }
  if (!migrate_err.ok()) {
    err << "kez-admin: " << migrate_err.message() << "\n";
    return 1;
  }
  if (applied.empty()) {
    out << "Nothing to apply: the database has every migration up to "
        << migrations::VersionText(known.empty() ? 0 : known.back().version) << "\n";
  }
  return 0;
}

int Status(Pool& pool, const std::vector<migrations::Migration>& known, std::ostream& out,
           std::ostream& err) {
  auto [status, status_err] = migrations::GetStatus(pool, Context::Background(), known);
  if (!status_err.ok()) {
    err << "kez-admin: " << status_err.message() << "\n";
    return 1;
  }
  for (const auto& row : status.applied) {
    // A migration the database records but this program does not know is listed as unknown instead
    // of failing the status.
    out << (row.known ? "applied  " : "unknown  ") << migrations::VersionText(row.version) << " " << row.name
        << "  " << row.applied_at << " UTC" << (row.known ? "" : "  (newer than this kez-admin)") << "\n";
  }
  for (const migrations::Applied& p : status.pending) {
    out << "pending  " << migrations::VersionText(p.version) << " " << p.name << "\n";
  }
  if (status.applied.empty() && status.pending.empty()) out << "no migrations\n";
  return 0;
}

}  // namespace

int Run(std::span<const std::string> args, std::istream& in, std::ostream& out, std::ostream& err) {
  // Account commands are recognised first; any other command must be migrate.
  if (!args.empty() && IsAccountCommand(args[0])) {
    if (!AccountUsageOk(args)) {
      err << kUsage;
      return 2;
    }
    auto [pool, open_err] = Pool::Open(ConfigFromEnv());
    if (!open_err.ok()) {
      err << "kez-admin: cannot connect to the database: " << open_err.message() << "\n";
      return 1;
    }
    return RunAccountCommand(*pool, args, in, out, err);
  }
  // True only for exactly "migrate --status"; any other second word is wrong usage below.
  bool status = args.size() == 2 && args[1] == "--status";
  if (args.empty() || args[0] != "migrate" || (args.size() > 1 && !status)) {
    err << kUsage;
    return 2;
  }
  auto [known, known_err] = migrations::Known();
  if (!known_err.ok()) {
    err << "kez-admin: " << known_err.message() << "\n";
    return 1;
  }
  auto [pool, open_err] = Pool::Open(ConfigFromEnv());
  if (!open_err.ok()) {
    err << "kez-admin: cannot connect to the database: " << open_err.message() << "\n";
    return 1;
  }
  // Both paths share the pool just opened and the list of known migrations.
  return status ? Status(*pool, known, out, err) : Migrate(*pool, known, out, err);
}

}  // namespace kez::admin
