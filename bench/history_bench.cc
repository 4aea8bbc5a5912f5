// What the history of changes costs a write: one customer's name updated
// again and again on one pooled connection, (1) in a copy of the table
// without triggers, (2) with the history's triggers, one account throughout,
// (3) with the triggers and the account alternating between two, so that the
// pool sets @kez_actor before every statement. Prints microseconds per
// update; asserts nothing. It renames customer 1 (made when missing) and adds
// history rows: run it on a database of its own (scripts/db load DIR NAME ...).
//
//   history_bench HOST PORT USER PASSWORD DATABASE [UPDATES]
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/acting.h"
#include "db/driver/pool.h"

namespace {

using Clock = std::chrono::steady_clock;

void Must(const kez::Error& err, const char* what) {
  if (err.ok()) return;
  std::fprintf(stderr, "%s: %s\n", what, err.message().c_str());
  std::exit(1);
}

// Microseconds per update of `table`'s row 1, the account alternating when asked.
double Updates(kez::Pool& pool, const std::string& table, int n, bool alternate) {
  const std::string sql = "UPDATE " + table + " SET name = ? WHERE id = 1";
  auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    kez::ActingScope acting({.account_id = alternate ? 1 + i % 2 : 1});
    std::string name = "Bench " + std::to_string(i);
    std::array<kez::FieldRef, 1> args{kez::Ref(name)};
    Must(pool.ExecContext(kez::Context::Background(), sql, args).error, "update");
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: history_bench HOST PORT USER PASSWORD DATABASE [UPDATES]\n");
    return 2;
  }
  const int n = argc > 6 ? std::atoi(argv[6]) : 2000;
  kez::DbConfig config;
  config.host = argv[1];
  config.port = argv[2];
  config.user = argv[3];
  config.password = argv[4];
  config.database = argv[5];
  config.max_open = 1;
  auto [pool, err] = kez::Pool::Open(config);
  Must(err, "open");
  const kez::Context& ctx = kez::Context::Background();
  Must(pool->ExecContext(ctx, "DROP TABLE IF EXISTS history_bench_plain", {}).error, "drop");
  Must(pool->ExecContext(ctx, "CREATE TABLE history_bench_plain LIKE customers", {}).error, "create");
  Must(pool->ExecContext(ctx,
                         "INSERT IGNORE INTO customers (id, name, created, notes, discount_pricing_policies) "
                         "VALUES (1, 'Bench', UTC_TIMESTAMP(), '', '')",
                         {})
           .error,
       "customer");
  Must(pool->ExecContext(ctx, "INSERT INTO history_bench_plain SELECT * FROM customers WHERE id = 1", {})
           .error,
       "copy");
  Updates(*pool, "customers", n / 10, false);  // warm up
  std::printf("updates: %d each\n", n);
  std::printf("  without history triggers        %8.1f us\n",
              Updates(*pool, "history_bench_plain", n, false));
  std::printf("  with triggers, one account      %8.1f us\n", Updates(*pool, "customers", n, false));
  std::printf("  with triggers, accounts in turn %8.1f us\n", Updates(*pool, "customers", n, true));
  Must(pool->ExecContext(ctx, "DROP TABLE history_bench_plain", {}).error, "drop");
  return 0;
}
