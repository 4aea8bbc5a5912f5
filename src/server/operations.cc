/*
 * Serves what an operator watches. Each finished request gets an access-log line and a count in
 * the metrics, and two routes are registered: readiness and Prometheus metrics. Both are open to
 * all; /metrics checks the caller itself, by bearer token when one is configured, otherwise by
 * requiring a loopback peer without proxy forwarding headers. The route lambdas copy
 * OperationsRoutes, so the pool and metrics it points to must outlive the router.
 */
#include "server/operations.h"

#include <cstdio>

#include "core/log.h"
#include "http/headers.h"

namespace kez {
namespace {

// Any address beginning "127." or the exact text "::1" counts as this machine.
bool IsLoopback(std::string_view address) { return address == "::1" || address.starts_with("127."); }

// Compares without stopping at the first difference, so the time taken
// tells nothing about how much of a guess was right.
bool SameSecret(std::string_view given, std::string_view secret) {
  if (secret.empty()) return false;
  // A length mismatch sets diff before the loop, and the loop still visits every given byte,
  // reading the secret cyclically through i % size so it never reads past its end; the empty check
  // above keeps that modulo from dividing by zero.
  unsigned diff = given.size() == secret.size() ? 0 : 1;
  for (size_t i = 0; i < given.size(); ++i) {
    diff |= static_cast<unsigned char>(given[i]) ^ static_cast<unsigned char>(secret[i % secret.size()]);
  }
  return diff == 0;
}

bool MetricsAllowed(const http::Request& req, const std::string& token) {
  if (!token.empty()) {
    std::string_view auth = req.headers.Get("Authorization");
    constexpr std::string_view kBearer = "Bearer ";
    // Only the exact-case "Bearer " scheme is accepted, and the rest of the header must equal the
    // token byte for byte.
    return auth.starts_with(kBearer) && SameSecret(auth.substr(kBearer.size()), token);
  }
  // A proxy on this machine forwards the world's requests from loopback: those
  // carry its forwarding headers.
  return IsLoopback(req.remote_address) && !req.headers.Has("X-Forwarded-For") &&
         !req.headers.Has("Forwarded") && !req.headers.Has("X-Real-IP");
}

std::string JsonQuoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += esc;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string AccessLogLine(const http::RequestRecord& r) {
  char duration[32];
  // The duration count is in microseconds: 3140 is printed as "3.1ms".
  std::snprintf(duration, sizeof duration, "%.1fms", static_cast<double>(r.duration.count()) / 1000.0);
  // An empty method or path prints as "-" so the fields keep their positions.
  std::string line = "access " + std::to_string(r.id) + " " + std::string(r.method.empty() ? "-" : r.method) +
                     " " + std::string(r.path.empty() ? "-" : r.path) + " " + std::to_string(r.status) + " " +
                     std::to_string(r.bytes_out) + "B " + duration;
  if (!r.route.empty()) line += " route=" + std::string(r.route);
  if (r.bytes_in > 0) line += " in=" + std::to_string(r.bytes_in) + "B";
  // The error text is added only for 5xx and is JSON-quoted, so quotes and newlines in it cannot
  // split the line.
  if (r.status >= 500 && !r.error_text.empty()) line += " error=" + JsonQuoted(r.error_text);
  return line;
}

void RecordRequest(const http::RequestRecord& r, metrics::Metrics& metrics, bool access_log) {
  // 5xx lines are logged at error level whatever access_log says; every request, logged or not, is
  // counted in the metrics.
  if (r.status >= 500) {
    Log(LogLevel::kError, AccessLogLine(r));
  } else if (access_log) {
    Log(AccessLogLine(r));
  }
  metrics.CountRequest({.route = r.route,
                        .method = r.method,
                        .status = r.status,
                        .seconds = static_cast<double>(r.duration.count()) / 1e6,
                        .bytes_in = r.bytes_in,
                        .bytes_out = r.bytes_out});
}

void RegisterOperationsRoutes(http::Router& r, const OperationsRoutes& ops) {
  // A load balancer's check and a metrics scraper have no session: the
  // readiness is as open as the health check, and /metrics guards itself.
  const http::RouteOptions open{.open_to_all = true};
  r.Handle(
      "/api/v1/ready", {"GET"},
      [ops](http::Request& req, http::ResponseWriter& w) {
        w.header().Set("Content-Type", "application/json");
        w.header().Set("Cache-Control", "no-store");
        // The Content-Type and no-store headers are set first, so they apply to both the 503
        // answer and the ready one; the 503 body carries the ping's message, JSON-quoted.
        if (Error err = ops.pool->Ping(req.context()); !err.ok()) {
          w.WriteHeader(503);
          w.Write(R"({"status":"unavailable","error":)" + JsonQuoted(err.message()) + "}");
          return;
        }
        w.Write(R"({"status":"ready"})");
      },
      open);
  r.Handle(
      "/metrics", {"GET"},
      [ops](http::Request& req, http::ResponseWriter& w) {
        if (!MetricsAllowed(req, ops.metrics_token)) {
          w.header().Set("Content-Type", "text/plain; charset=utf-8");
          w.WriteHeader(403);
          // The refusal text depends on whether a token is configured.
          w.Write(ops.metrics_token.empty() ? "The metrics are open only to this machine; set METRICS_TOKEN "
                                              "to read them from elsewhere\n"
                                            : "The metrics need the METRICS_TOKEN as a bearer token\n");
          return;
        }
        Pool::Stats stats = ops.pool->GetStats();
        // connections_open may be empty until the server exists; the reading is then 0.
        metrics::Readings readings{.connections_open = ops.connections_open ? ops.connections_open() : 0,
                                   .pool_open = stats.open,
                                   .pool_idle = stats.idle,
                                   .pool_waiting = stats.waiting,
                                   .statement_errors = stats.statement_errors,
                                   .database_reachable = stats.reachable};
        w.header().Set("Content-Type", "text/plain; version=0.0.4; charset=utf-8");
        w.header().Set("Cache-Control", "no-store");
        w.WriteWhole(ops.metrics->Text(readings));
      },
      open);
}

}  // namespace kez
