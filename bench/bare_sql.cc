// Runs a fixed list of SQL statements over and over on N connections of
// their own (Connector/C, text protocol, every row fetched) for a while, and
// prints how many rounds per second that made: what the database allows a
// request that runs exactly those statements, with no server in between.
// Statements come on standard input, each ending with a line that holds only
// ";;". Prints "rounds_per_second"; asserts nothing.
//
//   bare_sql HOST PORT USER PASSWORD DATABASE CONCURRENCY SECONDS < statements
#include <mysql.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> ReadStatements() {
  std::vector<std::string> out;
  std::string line, current;
  while (std::getline(std::cin, line)) {
    if (line == ";;") {
      if (!current.empty()) out.push_back(current);
      current.clear();
      continue;
    }
    current += line;
    current += '\n';
  }
  if (current.find_first_not_of(" \n\t") != std::string::npos) out.push_back(current);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 8) {
    std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD DATABASE CONCURRENCY SECONDS < statements\n",
                 argv[0]);
    return 2;
  }
  const std::vector<std::string> statements = ReadStatements();
  if (statements.empty()) {
    std::fprintf(stderr, "bare_sql: no statements\n");
    return 2;
  }
  int threads = std::atoi(argv[6]);
  double seconds = std::atof(argv[7]);
  mysql_library_init(0, nullptr, nullptr);

  std::atomic<bool> stop = false;
  std::atomic<long> rounds = 0;
  std::atomic<int> ready = 0;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      MYSQL* m = mysql_init(nullptr);
      unsigned protocol = MYSQL_PROTOCOL_TCP;
      mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
      if (!mysql_real_connect(m, argv[1], argv[3], argv[4], argv[5], std::atoi(argv[2]), nullptr, 0)) {
        std::fprintf(stderr, "connect: %s\n", mysql_error(m));
        std::exit(1);
      }
      mysql_query(m, "SET time_zone = '+00:00'");
      ++ready;
      while (ready < threads) std::this_thread::yield();
      long mine = 0;
      while (!stop) {
        for (const std::string& sql : statements) {
          if (mysql_real_query(m, sql.data(), sql.size())) {
            std::fprintf(stderr, "query: %s\n%s", mysql_error(m), sql.c_str());
            std::exit(1);
          }
          MYSQL_RES* res = mysql_use_result(m);
          if (res) {
            while (mysql_fetch_row(res)) {
            }
            mysql_free_result(res);
          }
        }
        ++mine;
      }
      rounds += mine;
      mysql_close(m);
    });
  }
  while (ready < threads) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& t : pool) t.join();
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.1f\n", rounds / elapsed);
  return 0;
}
