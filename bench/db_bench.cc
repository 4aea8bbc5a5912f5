// Throughput of the data layer: a 150-row list statement through Queries and
// through a bare Connector/C loop doing the same work, at concurrency 1 and
// 8; and the JSON writer on 150 enquiry rows. Prints figures; asserts nothing.
//
//   db_bench HOST PORT USER PASSWORD DATABASE [SECONDS]
#include <mysql.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "db/driver/pool.h"
#include "db/statements/queries.h"
#include "json/writer.h"

namespace {

using Clock = std::chrono::steady_clock;
// The first line is an SQL comment, so the server prepares the text as given; the two placeholders
// receive LIMIT 150 and OFFSET 0 in Bare::Run.
constexpr char kListCountries[] =
    "-- name: ListCountries :many\nSELECT id, name FROM countries\nORDER BY name\nLIMIT ? OFFSET ?\n";

// Runs body(thread) on `threads` threads for `seconds`; returns rows per second.
template <class Body>
double Measure(int threads, double seconds, Body body) {
  // Every thread shares this flag and this counter, and every thread uses the same body object by
  // reference.
  std::atomic<bool> stop = false;
  std::atomic<long> rows = 0;
  std::vector<std::thread> pool;
  // The clock starts before the threads are created, so each thread's Open (for Bare, a connect
  // and a prepare) falls inside the measured time.
  auto start = Clock::now();
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      long mine = 0;
      // Each thread gets its own state: a connection and a statement for Bare, an unused 0 for
      // ViaQueries.
      auto state = body.Open();
      while (!stop) mine += body.Run(state);
      // Counts stay in a local and are added once at the end, so the atomic is touched once per
      // thread rather than once per call.
      rows += mine;
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  // stop is only read between Run calls, so each thread finishes its current statement before join
  // returns.
  stop = true;
  for (auto& t : pool) t.join();
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  // For example, 8 threads making 1000 calls of 150 rows each in 3 s give 400,000 rows per second.
  return rows / elapsed;
}

// The one Queries object is shared by all threads; connections come from the pool it was built on,
// so Open returns nothing.
struct ViaQueries {
  kez::Queries* q;
  int Open() { return 0; }
  long Run(int) {
    auto [list, err] = q->ListCountries(kez::Context::Background(), {.limit = 150, .offset = 0});
    if (!err.ok()) {
      std::fprintf(stderr, "ListCountries: %s\n", err.message().c_str());
      std::exit(1);
    }
    return static_cast<long>(list.size());
  }
};

// The same statement with Connector/C alone: one connection and one prepared
// statement per thread, rows copied into records as Queries does.
struct Bare {
  // The program's argv positions: 1 host, 2 port, 3 user, 4 password, 5 database; 0 is not read.
  const char* argv[6];
  struct State {
    MYSQL* mysql;
    MYSQL_STMT* stmt;
  };
  State Open() {
    MYSQL* m = mysql_init(nullptr);
    unsigned protocol = MYSQL_PROTOCOL_TCP;
    mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
    if (!mysql_real_connect(m, argv[1], argv[3], argv[4], argv[5], std::atoi(argv[2]), nullptr, 0)) {
      std::fprintf(stderr, "connect: %s\n", mysql_error(m));
      std::exit(1);
    }
    MYSQL_STMT* s = mysql_stmt_init(m);
    // sizeof counts the terminating NUL, so subtracting one sends only the text.
    if (mysql_stmt_prepare(s, kListCountries, sizeof kListCountries - 1)) std::exit(1);
    return {m, s};
  }
  long Run(State& st) {
    // The parameters are bound again on every call; they are locals, which are still in scope when
    // the execute on the next lines reads them.
    long long limit = 150, offset = 0;
    MYSQL_BIND params[2] = {};
    params[0].buffer_type = params[1].buffer_type = MYSQL_TYPE_LONGLONG;
    params[0].buffer = &limit;
    params[1].buffer = &offset;
    mysql_stmt_bind_param(st.stmt, params);
    if (mysql_stmt_execute(st.stmt)) std::exit(1);
    int id = 0;
    char name[256];
    unsigned long length = 0;
    MYSQL_BIND cols[2] = {};
    cols[0].buffer_type = MYSQL_TYPE_LONG;
    cols[0].buffer = &id;
    cols[1].buffer_type = MYSQL_TYPE_STRING;
    cols[1].buffer = name;
    cols[1].buffer_length = sizeof name;
    cols[1].length = &length;
    mysql_stmt_bind_result(st.stmt, cols);
    std::vector<kez::Country> list;
    while (mysql_stmt_fetch(st.stmt) == 0) list.push_back({id, std::string(name, length)});
    // Freeing the result lets the same statement run again on the next Run.
    mysql_stmt_free_result(st.stmt);
    return static_cast<long>(list.size());
  }
};

// Every nullable field is valid, and the title and comments hold <, > and &, so the writer has
// characters to escape; submitted is valid only on even rows.
std::vector<kez::ListEnquiriesRow> SampleEnquiries() {
  std::vector<kez::ListEnquiriesRow> rows(150);
  for (size_t i = 0; i < rows.size(); ++i) {
    auto& r = rows[i];
    r.id = static_cast<int32_t>(1000 + i);
    r.created = kez::Timestamp::FromCivil({2024, 3, 7, 14, 5, 9, 120'000'000});
    r.submitted = {kez::Timestamp::FromCivil({2024, 3, 9}), i % 2 == 0};
    r.title = "Flow meters for the Loxton plant upgrade <phase " + std::to_string(i) + ">";
    r.user_id = 2;
    r.customer_id = 1;
    r.comments = "Four meters DN100, delivery before the March shutdown & commissioning.";
    r.gst = true;
    r.billing_address_id = {1, true};
    r.user_first_name = {"Jane", true};
    r.user_last_name = {"Morris", true};
    r.customer_name = {"Riverland Water Corporation", true};
    r.contact_first_name = {"John", true};
    r.contact_last_name = {"Smith", true};
    r.contact_email = {"john.smith@riverlandwater.example", true};
    r.contact_mobile = {"0421 555 310", true};
    r.status_name = {"Ordered", true};
    r.principle_name = {"Hartmann Messtechnik GmbH", true};
    r.principle_short_name = {"HMT", true};
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD DATABASE [SECONDS]\n", argv[0]);
    return 2;
  }
  // With no sixth argument, each measurement runs for 3 seconds.
  double seconds = argc > 6 ? std::atof(argv[6]) : 3;
  kez::DbConfig config;
  config.host = argv[1];
  config.port = argv[2];
  config.user = argv[3];
  config.password = argv[4];
  config.database = argv[5];
  // Eight open connections let Queries at concurrency 8 hold one per thread, matching Bare's eight
  // connections.
  config.max_open = 8;
  auto [pool, err] = kez::Pool::Open(config);
  // Ping runs only when Open succeeded, and its error replaces err, so the message printed belongs
  // to whichever step failed.
  if (!err.ok() || !(err = pool->Ping(kez::Context::Background())).ok()) {
    std::fprintf(stderr, "pool: %s\n", err.message().c_str());
    return 1;
  }
  kez::Queries q(*pool);
  Bare bare{{argv[0], argv[1], argv[2], argv[3], argv[4], argv[5]}};

  std::printf("ListCountries, 150 rows per statement, best of 3 rounds of %.1f s\n", seconds);
  std::printf("%-12s %16s %16s %8s\n", "concurrency", "Queries rows/s", "bare rows/s", "ratio");
  // The database server shares the machine, so single figures wander:
  // interleave three rounds of each and keep the best of each.
  for (int threads : {1, 8}) {
    double via = 0, raw = 0;
    for (int round = 0; round < 3; ++round) {
      via = std::max(via, Measure(threads, seconds, ViaQueries{&q}));
      // Measure takes bare by value, so each call gets its own copy of the argv pointers.
      raw = std::max(raw, Measure(threads, seconds, bare));
    }
    // A ratio under 1 means Queries delivered fewer rows per second than the bare loop.
    std::printf("%-12d %16.0f %16.0f %8.2f\n", threads, via, raw, via / raw);
  }

  // The writer's own speed is its CPU time; on a busy machine the wall
  // clock also counts the time other processes held the core.
  auto cpu_seconds = [] {
    timespec t;
    // The thread's CPU clock is the main thread's, where Marshal runs.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
  };
  auto rows = SampleEnquiries();
  size_t bytes = 0;
  int rounds = 0;
  auto start = Clock::now();
  double cpu_start = cpu_seconds();
  while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
    bytes += kez::json::Marshal(rows).size();
    ++rounds;
  }
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  double cpu = cpu_seconds() - cpu_start;
  std::printf(
      "JSON writer, 150 ListEnquiriesRow (%zu bytes): %.1f MB per CPU second (%.1f MB/s by the clock), %.0f "
      "lists/s\n",
      bytes / rounds, bytes / cpu / 1e6, bytes / elapsed / 1e6, rounds / elapsed);
  return 0;
}
