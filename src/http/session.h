// Session: one client connection, from its first byte to its close. Reads
// each request's header and body with the limits and time-outs of the
// server's options, hands the request to the router (on a worker, or on the
// I/O thread for routes that never block), watches the idle socket while the
// handler runs so that a client who goes away cancels the request's context,
// and writes the reply. A streaming route's body is spooled to a file here
// first, so a worker is taken only once the body is complete. Sessions run
// on the I/O threads of the server; FlushBlocking is the one call made from
// a worker.
#pragma once

// Asio 1.74 uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/context.h"
#include "core/error.h"
#include "http/reply_writer.h"
#include "http/request.h"
#include "http/request_parser.h"
#include "http/router.h"
#include "http/server.h"
#include "http/spooled_body.h"
#include "http/worker_pool.h"

namespace kez::http {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

class Session;

// What the server and its sessions share: the live sessions (for a graceful
// stop) and whether one has begun.
struct ServerShared {
  std::function<void(std::string_view)> log;
  std::function<void(const RequestRecord&)> on_request;
  std::atomic<uint64_t> requests{0};
  std::atomic<bool> stopping{false};
  std::mutex mu;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
  // Called, while stopping, when the last session has ended.
  std::function<void()> on_last_session;

  // To `log`, or standard error when it is empty.
  void Log(const std::string& line) const;
  void Add(Session* s, std::weak_ptr<Session> w) {
    std::lock_guard lock(mu);
    sessions.emplace(s, std::move(w));
  }
  void Remove(Session* s) {
    std::function<void()> last;
    {
      std::lock_guard lock(mu);
      sessions.erase(s);
      if (stopping && sessions.empty()) last = on_last_session;
    }
    if (last) last();
  }
  size_t Count() {
    std::lock_guard lock(mu);
    return sessions.size();
  }
  std::vector<std::shared_ptr<Session>> Live() {
    std::vector<std::shared_ptr<Session>> out;
    std::lock_guard lock(mu);
    for (auto& [raw, weak] : sessions) {
      if (auto s = weak.lock()) out.push_back(std::move(s));
    }
    return out;
  }
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, const Router& router, WorkerPool& workers, const ServerOptions& opts,
          ServerShared& shared);
  ~Session();

  void Start();

  bool stopping() const;

  // A graceful stop has begun: a connection waiting for its next request
  // closes now; one with a request under way closes after its reply.
  void OnStop();

  // The graceful stop has run out of time: the request is cancelled and the
  // connection closed, so its handler's reads and writes fail at once.
  void CutShort();

  // Called from a worker while its handler runs: sends the reply bytes
  // framed so far and waits until they are written (they stay in place
  // meanwhile, so nothing is copied). Returns false when the connection failed.
  bool FlushBlocking();

 private:
  std::array<net::const_buffer, 3> ReplyBuffers() const;

  // Bounds the wait for the next piece of a body: it must come within the
  // inactivity limit, before the body's overall deadline, and soon enough
  // that the body keeps up the minimum rate (after the grace period).
  void ArmBodyTimer();

  void StartBodyClock();

  void ReadHeader();

  void OnHeader(beast::error_code ec);

  void StartRequest();

  void ReadBody(std::shared_ptr<Request> req, std::shared_ptr<Router::Match> match);
  // The most a body read whole may hold: the JSON limit for JSON routes and
  // JSON bodies, else the general one.
  size_t BodyLimit(const Request& req, const Router::Match& match) const;
  // Answers a request whose body will not be read (the router's 404, 405 or
  // redirect), then closes the connection after a linger.
  void AnswerUnread(std::shared_ptr<Request> req, std::shared_ptr<Router::Match> match);

  // While a handler runs, a read on the idle socket notices a client that
  // goes away, so its request can be cancelled. Bytes of a pipelined next
  // request are kept for the next parse.
  void Watch(std::shared_ptr<Context> ctx);

  void Handle(std::shared_ptr<Request> req, std::shared_ptr<Router::Match> match);
  void ReadWholeBody(std::shared_ptr<Request> req, std::shared_ptr<Router::Match> match);
  // The body of a streaming route, read here on the I/O thread into a
  // spooled file under the same deadlines and rate as any body, so a slow
  // upload holds no worker; the handler runs once the body is complete.
  void SpoolBody(std::shared_ptr<Request> req, std::shared_ptr<Router::Match> match);
  // Runs the handler, leaving the reply's last bytes in reply_; returns
  // whether the connection may stay open. A handler that throws is logged
  // and answered with 500 when nothing of its reply has gone out yet; else
  // the connection is closed, as the reply cannot be completed.
  bool RunHandler(const Router::Match& match, Request& req, bool buffered);

  // Sends the reply's last bytes (in reply_) in one gathered write.
  void SendLast(bool keep);

  void AfterReply(bool keep);

  void Next(bool keep);

  void Fail(int status, std::string_view text);

  // Tells the server's on_request about the request just answered.
  void Report(int status, uint64_t bytes_out, std::string_view route, std::string_view error_text);

  // Closes after a refusal: stops sending, then drops what the client still
  // sends for a moment, so closing with unread bytes does not reset the
  // connection before the client has read the reply.
  void Linger();

  void DrainSome(size_t drained);

  void Close();

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_{kMaxPendingBytes};
  std::optional<RequestParser<bhttp::empty_body>> header_parser_;
  std::optional<RequestParser<bhttp::string_body>> string_parser_;
  std::optional<RequestParser<bhttp::buffer_body>> stream_parser_;
  const Router& router_;
  WorkerPool& workers_;
  const ServerOptions& opts_;
  ServerShared& shared_;
  bool keep_alive_ = false;
  bool head_request_ = false;
  bool watching_ = false;
  bool client_gone_ = false;
  bool awaiting_request_ = false;
  std::function<void()> after_watch_;
  // The reply being sent; its buffers are reused from one request to the next.
  ReplyBytes reply_;
  std::shared_ptr<Context> current_ctx_;  // of the request being handled
  std::chrono::steady_clock::time_point body_start_;
  // Of the request being handled, for its record.
  std::chrono::steady_clock::time_point request_start_;
  std::string request_method_;
  std::string request_path_;
  size_t body_bytes_ = 0;
  size_t body_limit_ = 0;               // of the request being read
  std::unique_ptr<SpooledBody> spool_;  // the streamed body arriving
  std::unique_ptr<char[]> spool_chunk_;
};

}  // namespace kez::http
