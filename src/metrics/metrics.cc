#include "metrics/metrics.h"

#include <prometheus/counter.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/histogram.h>
#include <prometheus/registry.h>
#include <prometheus/text_serializer.h>

#include <array>
#include <map>
#include <mutex>
#include <span>
#include <utility>

namespace kez::metrics {
namespace {

// Routes whose requests are PDFs made on the fly, and uploads.
constexpr std::array<std::string_view, 3> kPdfRoutes{"/documents/pdf/{id}", "/documents/{id}/print",
                                                     "/api/v1/documents/{id}/print"};
constexpr std::array<std::string_view, 2> kUploadRoutes{"/api/v1/attachments", "/attachments/add"};

bool In(std::string_view route, std::span<const std::string_view> routes) {
  for (std::string_view r : routes) {
    if (r == route) return true;
  }
  return false;
}

std::string StatusText(int status) { return std::to_string(status); }

prometheus::Histogram::BucketBoundaries LatencyBuckets() {
  return {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};
}

}  // namespace

struct Metrics::Impl {
  std::shared_ptr<prometheus::Registry> registry = std::make_shared<prometheus::Registry>();
  prometheus::Family<prometheus::Counter>& requests =
      prometheus::BuildCounter()
          .Name("kez_http_requests_total")
          .Help("Requests answered, by route, method and status")
          .Register(*registry);
  prometheus::Family<prometheus::Histogram>& latency =
      prometheus::BuildHistogram()
          .Name("kez_http_request_duration_seconds")
          .Help("Time from a request's last header byte to its framed reply, by route")
          .Register(*registry);
  prometheus::Family<prometheus::Counter>& bytes_in = prometheus::BuildCounter()
                                                          .Name("kez_http_request_body_bytes_total")
                                                          .Help("Request body bytes read")
                                                          .Register(*registry);
  prometheus::Family<prometheus::Counter>& bytes_out = prometheus::BuildCounter()
                                                           .Name("kez_http_response_body_bytes_total")
                                                           .Help("Reply body bytes written")
                                                           .Register(*registry);
  prometheus::Family<prometheus::Counter>& upload_bytes = prometheus::BuildCounter()
                                                              .Name("kez_upload_bytes_total")
                                                              .Help("Bytes of attachment uploads read")
                                                              .Register(*registry);
  prometheus::Family<prometheus::Counter>& pdfs = prometheus::BuildCounter()
                                                      .Name("kez_pdf_total")
                                                      .Help("PDFs made, by route and status")
                                                      .Register(*registry);
  prometheus::Family<prometheus::Histogram>& pdf_seconds = prometheus::BuildHistogram()
                                                               .Name("kez_pdf_duration_seconds")
                                                               .Help("Time to make and send a PDF")
                                                               .Register(*registry);
  prometheus::Family<prometheus::Gauge>& connections = prometheus::BuildGauge()
                                                           .Name("kez_http_connections_open")
                                                           .Help("Client connections open")
                                                           .Register(*registry);
  prometheus::Family<prometheus::Gauge>& pool = prometheus::BuildGauge()
                                                    .Name("kez_db_pool_connections")
                                                    .Help("Database connections of the pool, by state")
                                                    .Register(*registry);
  prometheus::Family<prometheus::Gauge>& waiting = prometheus::BuildGauge()
                                                       .Name("kez_db_pool_waiting")
                                                       .Help("Requests waiting for a database connection")
                                                       .Register(*registry);
  prometheus::Family<prometheus::Counter>& statement_errors =
      prometheus::BuildCounter()
          .Name("kez_db_statement_errors_total")
          .Help("Statements that failed (not cancelled)")
          .Register(*registry);
  prometheus::Family<prometheus::Gauge>& up = prometheus::BuildGauge()
                                                  .Name("kez_db_reachable")
                                                  .Help("1 while connections to the database can be made")
                                                  .Register(*registry);
  prometheus::Counter& upload_counter = upload_bytes.Add({});
  prometheus::Counter& in_counter = bytes_in.Add({});
  prometheus::Counter& out_counter = bytes_out.Add({});
  prometheus::Gauge& connections_gauge = connections.Add({});
  prometheus::Gauge& pool_in_use = pool.Add({{"state", "in_use"}});
  prometheus::Gauge& pool_idle = pool.Add({{"state", "idle"}});
  prometheus::Gauge& waiting_gauge = waiting.Add({});
  prometheus::Counter& errors_counter = statement_errors.Add({});
  prometheus::Gauge& up_gauge = up.Add({});
  // The statement-error count is read from the pool: the counter follows it.
  mutable std::mutex scrape_mu;
  mutable double errors_seen = 0;
};

Metrics::Metrics() : impl_(std::make_unique<Impl>()) {}
Metrics::~Metrics() = default;

void Metrics::CountRequest(const RequestFacts& f) {
  const std::string route = f.route.empty() ? std::string("unmatched") : std::string(f.route);
  const std::string method(f.method.empty() ? std::string_view("unknown") : f.method);
  const std::string status = StatusText(f.status);
  impl_->requests.Add({{"route", route}, {"method", method}, {"status", status}}).Increment();
  impl_->latency.Add({{"route", route}}, LatencyBuckets()).Observe(f.seconds);
  impl_->in_counter.Increment(static_cast<double>(f.bytes_in));
  impl_->out_counter.Increment(static_cast<double>(f.bytes_out));
  if (In(f.route, kUploadRoutes) && f.method == "POST") {
    impl_->upload_counter.Increment(static_cast<double>(f.bytes_in));
  }
  if (In(f.route, kPdfRoutes)) {
    impl_->pdfs.Add({{"route", route}, {"status", status}}).Increment();
    impl_->pdf_seconds.Add({{"route", route}}, LatencyBuckets()).Observe(f.seconds);
  }
}

std::string Metrics::Text(const Readings& r) const {
  std::lock_guard lock(impl_->scrape_mu);
  impl_->connections_gauge.Set(static_cast<double>(r.connections_open));
  impl_->pool_in_use.Set(static_cast<double>(r.pool_open - r.pool_idle));
  impl_->pool_idle.Set(static_cast<double>(r.pool_idle));
  impl_->waiting_gauge.Set(static_cast<double>(r.pool_waiting));
  const auto errors = static_cast<double>(r.statement_errors);
  if (errors > impl_->errors_seen) {
    impl_->errors_counter.Increment(errors - impl_->errors_seen);
    impl_->errors_seen = errors;
  }
  impl_->up_gauge.Set(r.database_reachable ? 1 : 0);
  return prometheus::TextSerializer().Serialize(impl_->registry->Collect());
}

}  // namespace kez::metrics
