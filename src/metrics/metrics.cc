/*
 * Keeps the server's Prometheus metrics. Impl registers every family on one registry at
 * construction and adds the series that have no per-request labels. CountRequest finds, or creates
 * and caches, the series for one route, method and status, then updates them together with the
 * shared byte counters. Text copies the Readings taken at scrape time into gauges, advances the
 * statement-error counter by the growth seen since the last scrape, and serializes the whole
 * registry. The series cache and the scrape each have their own mutex.
 */
#include "metrics/metrics.h"

#include <prometheus/counter.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/histogram.h>
#include <prometheus/registry.h>
#include <prometheus/text_serializer.h>

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

namespace kez::metrics {
namespace {

// Routes whose requests are PDFs made on the fly, and uploads.
constexpr std::array<std::string_view, 3> kPdfRoutes{"/documents/pdf/{id}", "/documents/{id}/print",
                                                     "/api/v1/documents/{id}/print"};
// Only POST requests to these routes add to the upload byte counter.
constexpr std::array<std::string_view, 2> kUploadRoutes{"/api/v1/attachments", "/attachments/add"};

// A linear scan, which is enough for lists of two or three routes.
bool In(std::string_view route, std::span<const std::string_view> routes) {
  for (std::string_view r : routes) {
    if (r == route) return true;
  }
  return false;
}

std::string StatusText(int status) { return std::to_string(status); }

// Upper bounds in seconds, from 1 ms to 10 s; slower observations fall into the +Inf bucket.
prometheus::Histogram::BucketBoundaries LatencyBuckets() {
  return {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};
}

// The series one request updates, found once per route, method and status.
struct RequestSeries {
  prometheus::Counter* requests = nullptr;
  prometheus::Histogram* latency = nullptr;
  // Set together with pdf_seconds, so one null check in CountRequest covers both.
  prometheus::Counter* pdfs = nullptr;  // null for routes that make no PDF
  prometheus::Histogram* pdf_seconds = nullptr;
};

// Lets a std::string_view look up a std::string key without a copy.
struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

}  // namespace

struct Metrics::Impl {
  // Declared first because every family below registers on *registry, and members are initialized
  // in declaration order; the unlabelled series after the families depend on that order too.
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
  // Every request used to build the label sets and look them up in the
  // families; the series are looked up once and kept here instead.
  std::mutex series_mu;
  // Keyed by route, method and status joined with '\n', for example
  // "/documents/pdf/{id}\nGET\n200".
  std::unordered_map<std::string, RequestSeries, KeyHash, std::equal_to<>> series;
  // The statement-error count is read from the pool: the counter follows it.
  mutable std::mutex scrape_mu;
  // The pool count most recently added to errors_counter; it is mutable because Text is const but
  // advances it.
  mutable double errors_seen = 0;
};

Metrics::Metrics() : impl_(std::make_unique<Impl>()) {}
Metrics::~Metrics() = default;

void Metrics::CountRequest(const RequestFacts& f) {
  // Empty route and method get fixed label values, so each request still has exactly one series.
  const std::string_view route = f.route.empty() ? std::string_view("unmatched") : f.route;
  const std::string_view method = f.method.empty() ? std::string_view("unknown") : f.method;
  // The key reuses its thread's buffer: no allocation once it has grown.
  thread_local std::string key;
  key.assign(route);
  key.push_back('\n');
  key.append(method);
  key.push_back('\n');
  key.append(std::to_string(f.status));
  RequestSeries found;
  {
    std::lock_guard lock(impl_->series_mu);
    auto it = impl_->series.find(std::string_view(key));
    if (it == impl_->series.end()) {
      // Family::Add returns the series that the labels name, made on first
      // use; it lives as long as the family.
      const std::string r(route);
      const std::string status = StatusText(f.status);
      RequestSeries s;
      s.requests = &impl_->requests.Add({{"route", r}, {"method", std::string(method)}, {"status", status}});
      // Latency is labelled by route alone, so each method and status combination of a route gets
      // a pointer to the same histogram.
      s.latency = &impl_->latency.Add({{"route", r}}, LatencyBuckets());
      // The raw f.route is matched, so the "unmatched" placeholder never counts as a PDF route.
      if (In(f.route, kPdfRoutes)) {
        s.pdfs = &impl_->pdfs.Add({{"route", r}, {"status", status}});
        s.pdf_seconds = &impl_->pdf_seconds.Add({{"route", r}}, LatencyBuckets());
      }
      // The key is copied into the map, so the thread_local buffer can be reused on the next call.
      it = impl_->series.emplace(key, s).first;
    }
    found = it->second;
  }
  // The updates happen after the lock is released, so the mutex guards only the cache lookup.
  found.requests->Increment();
  found.latency->Observe(f.seconds);
  impl_->in_counter.Increment(static_cast<double>(f.bytes_in));
  impl_->out_counter.Increment(static_cast<double>(f.bytes_out));
  if (In(f.route, kUploadRoutes) && f.method == "POST") {
    impl_->upload_counter.Increment(static_cast<double>(f.bytes_in));
  }
  if (found.pdfs != nullptr) {
    found.pdfs->Increment();
    found.pdf_seconds->Observe(f.seconds);
  }
}

std::string Metrics::Text(const Readings& r) const {
  std::lock_guard lock(impl_->scrape_mu);
  impl_->connections_gauge.Set(static_cast<double>(r.connections_open));
  // In use is open minus idle: 10 open and 3 idle gives 7.
  impl_->pool_in_use.Set(static_cast<double>(r.pool_open - r.pool_idle));
  impl_->pool_idle.Set(static_cast<double>(r.pool_idle));
  impl_->waiting_gauge.Set(static_cast<double>(r.pool_waiting));
  const auto errors = static_cast<double>(r.statement_errors);
  // The counter only moves forward: with 5 errors seen and a reading of 8, it is incremented by 3;
  // a lower reading leaves both the counter and errors_seen unchanged.
  if (errors > impl_->errors_seen) {
    impl_->errors_counter.Increment(errors - impl_->errors_seen);
    impl_->errors_seen = errors;
  }
  impl_->up_gauge.Set(r.database_reachable ? 1 : 0);
  // Collect and serialize run under scrape_mu, so two scrapes cannot interleave their gauge
  // updates.
  return prometheus::TextSerializer().Serialize(impl_->registry->Collect());
}

}  // namespace kez::metrics
