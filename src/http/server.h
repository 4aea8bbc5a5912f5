// The HTTP/1.1 server: accepts connections and reads requests asynchronously
// on a few I/O threads, and runs each request's handler on a worker pool so a
// blocking handler never stalls the I/O. Keep-alive connections that sit idle
// cost no worker, and routes marked no_worker (and router misses) are answered
// on the I/O thread, so they answer even when every worker is busy. Malformed
// requests get 400 and the connection is closed; no request, and no exception
// of a handler, can end the process. Start-up calls Listen, then Run, which
// blocks while serving; Shutdown stops gracefully.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/error.h"
#include "http/router.h"

namespace kez::http {

// What the server tells about each request once its reply is framed: for
// the access log and the metrics. Views into the request, valid during the
// call only.
struct RequestRecord {
  uint64_t id = 0;          // this process's count of requests, from 1
  std::string_view method;  // as sent
  std::string_view path;    // decoded, without the query
  std::string_view route;   // the matched pattern; empty when none matched
  int status = 0;
  uint64_t bytes_in = 0;                  // body bytes read
  uint64_t bytes_out = 0;                 // body bytes of the reply
  std::chrono::microseconds duration{0};  // from the last header byte to the framed reply
  std::string_view error_text;            // a 5xx reply's first bytes: its cause, for the log
};

struct ServerOptions {
  int io_threads = 2;
  int workers = 32;
  // From the start of waiting for a request to its last header byte: ends
  // idle keep-alive connections and clients that send headers too slowly.
  std::chrono::seconds header_timeout{60};
  // Inactivity limit while a body is read or a reply is written.
  std::chrono::seconds io_timeout{60};
  // A body must keep coming: once `body_grace` has passed it must have
  // averaged `min_body_rate` bytes a second, and it must be whole within
  // `body_deadline`. A client that trickles is cut off, so slow senders
  // cannot hold the workers their requests run on.
  std::chrono::seconds body_grace{10};
  size_t min_body_rate = 1024;
  std::chrono::seconds body_deadline{3600};
  // After Shutdown, how long requests in flight may take to finish before
  // their connections are closed.
  std::chrono::seconds shutdown_timeout{10};
  // Where the server reports what it cannot tell a client (a handler that
  // threw, a connection dropped for a fault); standard error when empty.
  std::function<void(std::string_view)> log;
  // Called once per request answered (from an I/O or worker thread; must be
  // thread-safe and quick). Requests refused before routing (malformed,
  // too large) come with an empty route.
  std::function<void(const RequestRecord&)> on_request;
  size_t header_limit = 64 * 1024;
  // Bodies that are read whole before the handler runs are refused above this
  // size (413).
  size_t body_limit = 64 * 1024 * 1024;
  // Routes that stream their body (uploads) get it from a file that the
  // session fills while the body arrives, in `spool_dir` (the system's
  // temporary directory when empty); above `upload_limit` bytes (zero: no
  // limit, as uploads have always had) it is refused (413).
  std::string spool_dir;
  size_t upload_limit = 0;
  // The same for the routes marked json_body and for any body sent as
  // application/json: what the JSON reader is given stays small.
  size_t json_body_limit = 1024 * 1024;
  // Connections open at once; past it a new connection is closed at once, so
  // the process keeps descriptors for its database connections and files.
  // Zero: no cap.
  size_t max_connections = 0;
};

class Server {
 public:
  Server(const Router& router, ServerOptions options = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds every local interface on `port` (a decimal text). Fails with a text
  // such as "listen tcp :8080: bind: Address already in use".
  Error Listen(const std::string& port);
  // Binds one local address (an IP address such as "127.0.0.1" or "::1";
  // empty: every interface) on `port`.
  Error Listen(const std::string& address, const std::string& port);
  // Serves on a socket that is already bound and listening, handed over by
  // whoever started the process (systemd's socket activation): it outlives
  // this process, so connections that arrive while a new process starts
  // wait in its queue instead of being refused.
  Error Adopt(int fd);
  // The bound port (useful after Listen("0")).
  uint16_t port() const;
  // Client connections open now.
  size_t open_connections() const;
  // Serves until Stop is called or a Shutdown has finished; accept failures
  // (out of descriptors and the like) are retried.
  void Run();
  // Ends Run at once, dropping whatever is in progress.
  void Stop();
  // Stops gracefully; safe from any thread, returns at once. New connections
  // are refused and idle ones closed; requests in flight finish, within
  // shutdown_timeout, after which their connections are closed and their
  // contexts cancelled. Run returns when every connection has ended.
  void Shutdown();
  // After Run returned from a Shutdown: the requests that were still running
  // at the time-out, and whether the workers have all come back (when not,
  // a handler is still running somewhere and the process should not wait).
  int cut_short() const;
  bool workers_idle() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kez::http
