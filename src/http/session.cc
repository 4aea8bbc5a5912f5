/*
 * Serves one connection as a chain of asynchronous steps on the stream's executor. ReadHeader
 * leads to OnHeader and StartRequest, then ReadBody, which reads the body whole (ReadWholeBody) or
 * spools it to a file (SpoolBody). Handle then runs the handler and SendLast writes the reply;
 * AfterReply and Next either loop back to ReadHeader or close. Refusals go through Fail, Linger
 * and DrainSome, which drop unread input before closing. buffer_ carries bytes from one step to
 * the next, including a pipelined next request. reply_ holds the reply bytes the handler framed,
 * and only RunHandler and FlushBlocking run on a worker.
 */
#include "http/session.h"

#include <algorithm>
#include <cstdio>
#include <future>
#include <limits>
#include <utility>

#include "core/text.h"
#include "http/path.h"
#include "http/plain_reply.h"

namespace kez::http {

using Clock = std::chrono::steady_clock;

namespace {

// After a refusal the server reads (and drops) what the client is still
// sending for a moment before closing, so that the client gets the reply
// rather than a reset.
constexpr auto kLingerTime = std::chrono::seconds(2);
// Cap on the bytes dropped while lingering: once 1 MiB has been drained the session closes without
// waiting out kLingerTime.
constexpr size_t kLingerBytes = 1024 * 1024;
// Bytes of a streamed body taken from the connection at a time.
constexpr size_t kSpoolChunk = 64 * 1024;

}  // namespace

// Sends to the configured sink when one is set, else to standard error with a newline added.
void ServerShared::Log(const std::string& line) const {
  if (log) {
    log(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

Session::Session(tcp::socket socket, const Router& router, WorkerPool& workers, const ServerOptions& opts,
                 ServerShared& shared)
    : stream_(std::move(socket)), router_(router), workers_(workers), opts_(opts), shared_(shared) {}

// Runs when the last strong reference drops; while stopping, removing the last session fires
// on_last_session.
Session::~Session() { shared_.Remove(this); }

void Session::Start() {
  // Registered before the first read, so a stop that begins now already sees this session.
  shared_.Add(this, weak_from_this());
  // Dispatch puts the first read on the stream's executor, where every later step of the session
  // runs.
  net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
}

bool Session::stopping() const { return shared_.stopping; }

void Session::OnStop() {
  net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
    // Only an idle connection with no buffered bytes closes here; a busy one closes in Next, which
    // checks shared_.stopping.
    if (self->awaiting_request_ && self->buffer_.size() == 0) self->Close();
  });
}

void Session::CutShort() {
  net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
    // Cancelling the context lets a running handler notice; client_gone_ makes SendLast skip its
    // write, Next close, and FlushBlocking return false.
    if (self->current_ctx_) self->current_ctx_->Cancel();
    self->client_gone_ = true;
    self->Close();
  });
}

// Must run off the stream's executor: the work is posted there and this thread blocks on the
// future, so calling it from that executor would never return.
bool Session::FlushBlocking() {
  std::promise<bool> done;
  auto future = done.get_future();
  // Capturing done by reference holds because this frame waits on the future until set_value has
  // run.
  net::post(stream_.get_executor(), [self = shared_from_this(), &done] {
    if (self->client_gone_) {
      done.set_value(false);
      return;
    }
    self->stream_.expires_after(self->opts_.io_timeout);
    // The reply buffers are written in place; reply_ is not touched by the worker until the future
    // completes.
    net::async_write(self->stream_, self->ReplyBuffers(), [self, &done](beast::error_code ec, size_t) {
      self->stream_.expires_never();
      if (ec) self->client_gone_ = true;
      done.set_value(!ec);
    });
  });
  bool ok = future.get();
  // Cleared only after the write finished, so the buffers can be refilled by the handler's next
  // bytes.
  reply_.Clear();
  return ok;
}

std::array<net::const_buffer, 3> Session::ReplyBuffers() const {
  return {net::buffer(reply_.head), net::buffer(reply_.body), net::buffer(reply_.tail)};
}

void Session::ArmBodyTimer() {
  // The rate is clamped to 1 so a configured 0 cannot divide by zero.
  auto rate = std::max<size_t>(opts_.min_body_rate, 1);
  // Time the received bytes should have taken at the minimum rate, in ms, split into quotient and
  // remainder so body_bytes_ is never multiplied by 1000. E.g. rate 1000 B/s and 2500 bytes:
  // 2*1000 + 500*1000/1000 = 2500 ms after start plus grace.
  auto by_rate = body_start_ + opts_.body_grace +
                 std::chrono::milliseconds(
                     static_cast<int64_t>(body_bytes_ / rate * 1000 + body_bytes_ % rate * 1000 / rate));
  // The earliest of the three wins, so each read must satisfy inactivity, overall deadline and
  // rate at once.
  stream_.expires_at(std::min({Clock::now() + opts_.io_timeout, body_start_ + opts_.body_deadline, by_rate}));
}

void Session::StartBodyClock() {
  body_start_ = Clock::now();
  body_bytes_ = 0;
}

void Session::ReadHeader() {
  // The record fields are cleared so a failure before the next request's line is reported without
  // the previous request's method and path.
  request_method_.clear();
  request_path_.clear();
  request_start_ = Clock::now();
  awaiting_request_ = true;
  // While stopping, a connection with pipelined bytes still buffered goes on to serve them; an
  // empty one closes.
  if (shared_.stopping && buffer_.size() == 0) return Close();
  header_parser_.emplace();
  // Clamped to kMaxPendingBytes, the buffer's own size limit, so a header never needs more room
  // than buffer_ can hold.
  header_parser_->header_limit(static_cast<std::uint32_t>(std::min(opts_.header_limit, kMaxPendingBytes)));
  // The size limit depends on the route, known only after the header.
  // (An empty optional would compare below every length, so: the maximum.)
  header_parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
  // The previous request's body parsers are dropped so AfterReply's unread-body check sees only
  // this request's.
  string_parser_.reset();
  stream_parser_.reset();
  stream_.expires_after(opts_.header_timeout);
  bhttp::async_read_header(stream_, buffer_, *header_parser_,
                           [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
}

void Session::OnHeader(beast::error_code ec) {
  // Cleared first so OnStop does not close a connection whose header has just arrived.
  awaiting_request_ = false;
  // End of stream, timeout, abort and reset close silently: there is no client left to answer or
  // no request begun.
  if (ec == bhttp::error::end_of_stream || ec == net::error::eof || ec == beast::error::timeout ||
      ec == net::error::operation_aborted || ec == net::error::connection_reset) {
    return Close();
  }
  // Other parse errors fall through to a plain 400.
  if (ec == bhttp::error::header_limit || ec == bhttp::error::buffer_overflow) {
    return Fail(431, "431 Request Header Fields Too Large");
  }
  if (ec) return Fail(400, "400 Bad Request");
  try {
    StartRequest();
  } catch (const std::exception& e) {
    shared_.Log(std::string("http: a request could not be read: ") + e.what());
    Fail(500, "500 Internal Server Error");
  }
}

void Session::StartRequest() {
  auto& head = header_parser_->get();
  auto req = std::make_shared<Request>();
  req->method = std::string(head.method_string());
  req->target = std::string(head.target());
  // Restarted here, so a request's duration counts from its complete header rather than from the
  // idle wait before it.
  request_start_ = std::chrono::steady_clock::now();
  request_method_ = req->method;
  request_path_.clear();
  body_bytes_ = 0;
  std::string_view target = req->target;
  if (target.starts_with("http://") || target.starts_with("https://")) {
    size_t slash = target.find('/', target.find("//") + 2);
    target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
  }
  // Anything else, such as "*" or an authority form, is refused.
  if (!target.starts_with("/")) return Fail(400, "400 Bad Request");
  // Only the part before the first '?' is percent-decoded; the query is stored raw.
  size_t q = target.find('?');
  auto path = PercentDecode(target.substr(0, q));
  if (!path) return Fail(400, "400 Bad Request: invalid URL escape");
  req->path = std::move(*path);
  request_path_ = req->path;
  beast::error_code peer_ec;
  // The remote address is left empty when the peer cannot be read.
  const tcp::endpoint peer = stream_.socket().remote_endpoint(peer_ec);
  if (!peer_ec) {
    net::ip::address address = peer.address();
    // A dual-stack socket sees IPv4 clients as ::ffff:a.b.c.d.
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
      address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
    }
    req->remote_address = address.to_string();
  }
  if (q != std::string_view::npos) req->raw_query = std::string(target.substr(q + 1));
  for (const auto& f : head) {
    req->headers.Add(std::string_view(f.name_string().data(), f.name_string().size()),
                     std::string_view(f.value().data(), f.value().size()));
  }
  // FramingFault returns 0 when the framing headers are acceptable, else the status to refuse
  // with.
  if (int status = FramingFault(req->headers); status != 0) {
    return Fail(status, status == 501 ? "501 Not Implemented" : "400 Bad Request");
  }
  // Taken from the header alone; RunHandler and AnswerUnread may still turn it off.
  keep_alive_ = header_parser_->keep_alive();
  head_request_ = head.method() == bhttp::verb::head;

  auto match = std::make_shared<Router::Match>(router_.Find(req->method, req->path, req->raw_query));
  // A body exists when chunked or when Content-Length is above 0; a length of 0 counts as none.
  bool has_body = header_parser_->chunked() || header_parser_->content_length().value_or(0) > 0;
  // A request the router turns away (404, 405, a redirect) is answered
  // without its body, and so is one whose announced body is too large: no
  // 100 Continue, nothing read.
  if (has_body && match->outcome != Router::Outcome::kFound) return AnswerUnread(req, match);
  body_limit_ = BodyLimit(*req, *match);
  // Only a declared length can be checked this early; chunked bodies hit the limit in
  // ReadWholeBody, and streamed bodies use upload_limit in SpoolBody.
  if (!match->options.stream_body && header_parser_->content_length().value_or(0) > body_limit_) {
    return Fail(413, "413 Request Entity Too Large");
  }
  bool expect_continue = has_body && EqualsIgnoreCase(req->headers.Get("Expect"), "100-continue");
  // req and match are shared so they outlive each asynchronous step.
  auto go_on = [self = shared_from_this(), req, match] { self->ReadBody(req, match); };
  if (!expect_continue) return go_on();
  // Held in a shared_ptr captured by the completion, so the bytes outlive the asynchronous write.
  auto msg = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
  stream_.expires_after(opts_.io_timeout);
  net::async_write(stream_, net::buffer(*msg),
                   [self = shared_from_this(), msg, go_on](beast::error_code ec, size_t) {
                     if (ec) return self->Close();
                     go_on();
                   });
}

void Session::Watch(std::shared_ptr<Context> ctx) {
  // No expiry while the handler runs, so a long handler does not time out the watch read.
  stream_.expires_never();
  // A buffer already full of pipelined bytes is left alone until the reply is out.
  size_t room = std::min<size_t>(4096, buffer_.max_size() - buffer_.size());
  if (room == 0) return;
  watching_ = true;
  stream_.async_read_some(buffer_.prepare(room),
                          [self = shared_from_this(), ctx](beast::error_code ec, size_t n) {
                            self->watching_ = false;
                            if (!ec) {
                              self->buffer_.commit(n);
                            } else if (ec != net::error::operation_aborted) {
                              self->client_gone_ = true;
                              ctx->Cancel();  // quick: what runs under it only queues its reaction
                            }
                            if (self->after_watch_) {
                              // Moved out and reset before it runs, so after_watch_ is empty even
                              // if next sets up more work.
                              auto next = std::move(self->after_watch_);
                              self->after_watch_ = nullptr;
                              next();
                            }
                          });
}

void Session::SendLast(bool keep) {
  // With nothing to send, or no client to send to, the session goes straight on to AfterReply.
  if (reply_.empty() || client_gone_) {
    reply_.Clear();
    return AfterReply(keep);
  }
  stream_.expires_after(opts_.io_timeout);
  net::async_write(stream_, ReplyBuffers(), [self = shared_from_this(), keep](beast::error_code ec, size_t) {
    self->stream_.expires_never();
    self->reply_.Clear();
    if (ec) self->client_gone_ = true;
    // A failed write drops keep-alive, so Next closes.
    self->AfterReply(keep && !ec);
  });
}

void Session::AfterReply(bool keep) {
  // A streamed body not fully read would leave its remainder where the next header is expected.
  if (stream_parser_ && !stream_parser_->is_done()) keep = false;  // unread body left
  if (watching_) {
    // Runs from the watch's completion, which holds the session alive; a
    // strong reference here would be a cycle if that completion never ran.
    after_watch_ = [this, keep] { Next(keep); };
    beast::error_code ignored;
    // Cancelling ends the watch read with operation_aborted, whose completion then runs
    // after_watch_.
    stream_.socket().cancel(ignored);
    return;
  }
  Next(keep);
}

void Session::Next(bool keep) {
  // Dropping the context ends CutShort's reach to a finished request.
  current_ctx_.reset();
  if (!keep || client_gone_ || shared_.stopping) return Close();
  // Any pipelined bytes already in buffer_ are parsed by the next header read before the socket is
  // read again.
  ReadHeader();
}

void Session::Report(int status, uint64_t bytes_out, std::string_view route, std::string_view error_text) {
  // Without a listener no record is built and the request counter does not advance.
  if (!shared_.on_request) return;
  RequestRecord r;
  // The shared atomic counter gives each reported request a distinct id across sessions.
  r.id = ++shared_.requests;
  r.method = request_method_;
  r.path = request_path_;
  r.route = route;
  r.status = status;
  r.bytes_in = body_bytes_;
  r.bytes_out = bytes_out;
  r.duration = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                     request_start_);
  r.error_text = error_text;
  shared_.on_request(r);
}

void Session::Fail(int status, std::string_view text) {
  // The refusal text counts as the bytes out; its text becomes the error only for statuses 500 and
  // above.
  Report(status, text.size(), "", status >= 500 ? text : std::string_view());
  // Kept alive by the completion's capture until the write ends.
  auto msg = std::make_shared<std::string>(PlainReply(status, text));
  stream_.expires_after(opts_.io_timeout);
  net::async_write(stream_, net::buffer(*msg),
                   [self = shared_from_this(), msg](beast::error_code ec, size_t) {
                     if (ec) return self->Close();
                     self->Linger();
                   });
}

void Session::Linger() {
  beast::error_code ignored;
  // Half-closing tells the client the reply is complete while its remaining bytes are still read.
  stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  // One deadline for the whole drain: every read in DrainSome runs against the same expiry.
  stream_.expires_after(kLingerTime);
  // Pipelined bytes are discarded, as no further request will be served.
  buffer_.clear();
  DrainSome(0);
}

void Session::DrainSome(size_t drained) {
  // E.g. after 64 reads of 16 KiB, drained reaches 1 MiB and the session closes without another
  // read.
  if (drained >= kLingerBytes) return Close();
  stream_.async_read_some(buffer_.prepare(std::min<size_t>(16 * 1024, buffer_.max_size())),
                          [self = shared_from_this(), drained](beast::error_code ec, size_t n) {
                            self->buffer_.clear();
                            // Any error, including the linger timeout or the client's own close,
                            // ends the drain.
                            if (ec) return self->Close();
                            self->DrainSome(drained + n);
                          });
}

void Session::Close() {
  beast::error_code ignored;
  // Half-close before close, with errors ignored, as the socket may already be shut down.
  stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  stream_.close();
}

size_t Session::BodyLimit(const Request& req, const Router::Match& match) const {
  // A route flagged for JSON always gets the JSON limit.
  if (match.options.json_body) return opts_.json_body_limit;
  // A JSON body on any route goes to the JSON reader.
  std::string_view type = req.headers.Get("Content-Type");
  // Parameters after ';' and trailing blanks are cut, so "application/json; charset=utf-8" still
  // matches, case-insensitively.
  type = type.substr(0, type.find(';'));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  if (EqualsIgnoreCase(type, "application/json")) return opts_.json_body_limit;
  return opts_.body_limit;
}

void Session::AnswerUnread(std::shared_ptr<Request> req, std::shared_ptr<Router::Match> match) {
  // Clearing it also makes the writer's close predicate return true.
  keep_alive_ = false;  // the unread body stands where the next request would
  // Run buffered on the I/O thread: a router miss never goes to a worker.
  RunHandler(*match, *req, /*buffered=*/true);
  stream_.expires_after(opts_.io_timeout);
  net::async_write(stream_, ReplyBuffers(), [self = shared_from_this()](beast::error_code ec, size_t) {
    self->reply_.Clear();
    if (ec) return self->Close();
    // The unread body stays on the socket, so the session lingers instead of reading a next
    // request.
    self->Linger();
  });
}

namespace {

// Requests answered on the I/O thread: router misses, and routes that never
// block and read no streamed body.
bool NeedsNoWorker(const Router::Match& match) {
  if (match.outcome != Router::Outcome::kFound) return true;
  // A route flagged no_worker that streams its body still needs a worker, since its reads would
  // block.
  return match.options.no_worker && !match.options.stream_body;
}

}  // namespace

void Session::ReadBody(std::shared_ptr<Request> req, std::shared_ptr<Router::Match> match) {
  StartBodyClock();
  if (match->outcome == Router::Outcome::kFound && match->options.stream_body) {
    // The header parsed so far moves into a parser whose body lands in caller-supplied memory.
    stream_parser_.emplace(HeadOnly(std::move(*header_parser_)));
    stream_parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    // Beast reads no more than the buffer's free capacity at a time (512 bytes
    // after a small header); a streamed body needs whole reads.
    buffer_.reserve(buffer_.max_size());
    // A spool that cannot be created is logged and refused with 500 before any body byte is read.
    auto [spool, err] = SpooledBody::Create(opts_.spool_dir);
    if (!err.ok()) {
      shared_.Log("http: " + err.message());
      return Fail(500, "500 Internal Server Error");
    }
    spool_ = std::move(spool);
    // Allocated once per session and reused by every later streamed request.
    if (!spool_chunk_) spool_chunk_ = std::make_unique<char[]>(kSpoolChunk);
    return SpoolBody(std::move(req), std::move(match));
  }
  string_parser_.emplace(HeadOnly(std::move(*header_parser_)));
  // The route's limit now applies, replacing the maximum set for the header read.
  string_parser_->body_limit(body_limit_);
  ReadWholeBody(std::move(req), std::move(match));
}

// Reads a body piece by piece, so each wait can be bounded by the body's
// deadline and minimum rate.
void Session::ReadWholeBody(std::shared_ptr<Request> req, std::shared_ptr<Router::Match> match) {
  // Also true at once for a request with no body, which then goes straight to Handle.
  if (string_parser_->is_done()) {
    stream_.expires_never();
    req->body = std::move(string_parser_->get().body());
    // Only worker-run requests are watched; an I/O-thread handler finishes before the socket could
    // be read again.
    if (!NeedsNoWorker(*match)) Watch(req->ctx);
    return Handle(req, match);
  }
  // Re-armed before each read, since the rate bound moves as body_bytes_ grows.
  ArmBodyTimer();
  bhttp::async_read_some(stream_, buffer_, *string_parser_,
                         [self = shared_from_this(), req, match](beast::error_code ec, size_t n) {
                           self->body_bytes_ += n;
                           if (ec == bhttp::error::body_limit) {
                             return self->Fail(413, "413 Request Entity Too Large");
                           }
                           // Malformed framing, an oversized chunk line or trailer.
                           if (ec != bhttp::error::end_of_stream &&
                               ec.category() == bhttp::make_error_code(bhttp::error::bad_chunk).category()) {
                             return self->Fail(400, "400 Bad Request");
                           }
                           // Timeouts, resets and a premature end of stream close without a reply.
                           if (ec) return self->Close();
                           self->ReadWholeBody(req, match);
                         });
}

void Session::SpoolBody(std::shared_ptr<Request> req, std::shared_ptr<Router::Match> match) {
  auto& parser = *stream_parser_;
  if (parser.is_done()) {
    stream_.expires_never();
    req->body_reader = SpooledBody::Reader(std::move(spool_));
    Watch(req->ctx);
    return Handle(req, match);
  }
  // Each round points the parser at the whole chunk again; the parser lowers size by what it
  // writes.
  parser.get().body().data = spool_chunk_.get();
  parser.get().body().size = kSpoolChunk;
  parser.get().body().more = true;
  ArmBodyTimer();
  bhttp::async_read_some(
      stream_, buffer_, parser, [self = shared_from_this(), req, match](beast::error_code ec, size_t n) {
        self->body_bytes_ += n;
        // need_buffer means the chunk is full, so it is written out and the loop continues.
        if (ec == bhttp::error::need_buffer) ec = {};
        if (ec != bhttp::error::end_of_stream &&
            ec.category() == bhttp::make_error_code(bhttp::error::bad_chunk).category()) {
          return self->Fail(400, "400 Bad Request");
        }
        if (ec) return self->Close();
        // E.g. a chunk of 65536 with 60000 left unused gives got = 5536 bytes to write.
        size_t got = kSpoolChunk - self->stream_parser_->get().body().size;
        if (Error err = self->spool_->Write(self->spool_chunk_.get(), got); !err.ok()) {
          self->shared_.Log("http: " + err.message());
          return self->Fail(500, "500 Internal Server Error");
        }
        // An upload_limit of 0 means no cap on a spooled body.
        if (self->opts_.upload_limit > 0 && self->spool_->size() > self->opts_.upload_limit) {
          return self->Fail(413, "413 Request Entity Too Large");
        }
        self->SpoolBody(req, match);
      });
}

bool Session::RunHandler(const Router::Match& match, Request& req, bool buffered) {
  std::function<bool()> flush;
  // A buffered reply has no flush, so every byte stays in reply_ until SendLast; on a worker,
  // flushes go through FlushBlocking.
  if (!buffered) flush = [this] { return FlushBlocking(); };
  ReplyWriter w(
      &reply_, head_request_, [this] { return !keep_alive_ || stopping(); }, std::move(flush));
  std::string cause;
  try {
    Router::Dispatch(match, req, w);
    w.Finish();
    Report(w.status(), w.body_bytes(), match.route, w.error_text());
    // Keep-alive also ends when the writer recorded a failure.
    return keep_alive_ && !w.failed();
  } catch (const std::exception& e) {
    cause = e.what();
    shared_.Log("http: " + req.method + " " + req.path + " failed: " + cause);
  } catch (...) {
    cause = "unknown exception";
    shared_.Log("http: " + req.method + " " + req.path + " failed: unknown exception");
  }
  Report(500, 0, match.route, cause);
  // A reply already under way cannot be completed: closing tells the client.
  reply_.Clear();
  // With nothing sent yet, the client gets a plain 500; otherwise the connection just closes.
  if (!w.started()) reply_.head = PlainReply(500, "500 Internal Server Error");
  return false;
}

void Session::Handle(std::shared_ptr<Request> req, std::shared_ptr<Router::Match> match) {
  // Clears the body timer so the handler's run time is not bounded by it.
  stream_.expires_never();
  // Kept so CutShort can cancel the running request.
  current_ctx_ = req->ctx;
  if (NeedsNoWorker(*match)) {
    bool keep = RunHandler(*match, *req, /*buffered=*/true);
    return SendLast(keep);
  }
  workers_.Post([self = shared_from_this(), req, match] {
    bool keep = self->RunHandler(*match, *req, /*buffered=*/false);
    req->body_reader.reset();  // closes a spooled body
    // The reply is sent back on the stream's executor, since the stream is not used from a worker
    // except through FlushBlocking.
    net::post(self->stream_.get_executor(), [self, keep] { self->SendLast(keep); });
  });
}

}  // namespace kez::http
