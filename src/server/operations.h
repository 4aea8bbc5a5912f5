// What an administrator watches: the access log's line for each request,
// the readiness route (200 while the database answers, 503 while it does
// not) and the Prometheus metrics route, open only to this machine unless
// METRICS_TOKEN is set.
#pragma once

#include <functional>
#include <string>

#include "db/driver/pool.h"
#include "http/router.h"
#include "http/server.h"
#include "metrics/metrics.h"

namespace kez {

// "access 12 GET /customers/7 200 5123B 3.1ms" (route and, for a 5xx, the
// cause appended); control characters are escaped by the log itself.
std::string AccessLogLine(const http::RequestRecord& r);

// Counts the request and logs its access line (5xx as errors; other lines
// only with `access_log`).
void RecordRequest(const http::RequestRecord& r, metrics::Metrics& metrics, bool access_log);

struct OperationsRoutes {
  Pool* pool = nullptr;
  metrics::Metrics* metrics = nullptr;
  // The client connections open now (the server's count, once it exists).
  std::function<uint64_t()> connections_open;
  // From METRICS_TOKEN: when set, /metrics needs "Authorization: Bearer <it>".
  std::string metrics_token;
};

// GET /api/v1/ready and GET /metrics, as root routes of `r`.
void RegisterOperationsRoutes(http::Router& r, const OperationsRoutes& ops);

}  // namespace kez
