// The server's metrics in Prometheus's text format, kept with prometheus-cpp:
// requests by route, method and status with their latency, body bytes,
// uploads and PDFs (counted from the requests of their routes), and, read at
// each scrape, the open connections and the database pool. Thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kez::metrics {

// What is read at each scrape rather than counted as it happens.
struct Readings {
  uint64_t connections_open = 0;
  int pool_open = 0;
  int pool_idle = 0;
  int pool_waiting = 0;
  uint64_t statement_errors = 0;
  bool database_reachable = true;
};

struct RequestFacts {
  std::string_view route;  // the matched pattern; empty when none matched
  std::string_view method;
  int status = 0;
  double seconds = 0;
  uint64_t bytes_in = 0;
  uint64_t bytes_out = 0;
};

class Metrics {
 public:
  Metrics();
  ~Metrics();
  Metrics(const Metrics&) = delete;
  Metrics& operator=(const Metrics&) = delete;

  void CountRequest(const RequestFacts& facts);
  // The exposition: every family, then the readings as gauges.
  std::string Text(const Readings& readings) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kez::metrics
