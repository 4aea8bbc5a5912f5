#include "http/server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "http/path.h"
#include "http/request_parser.h"
#include "http/reply_writer.h"
#include "http/worker_pool.h"

namespace kez::http {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// After a refusal the server reads (and drops) what the client is still
// sending for a moment before closing, so that the client gets the reply
// rather than a reset.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr size_t kLingerBytes = 1024 * 1024;
// Once shutdown_timeout has passed and the connections still busy are
// closed, how long their handlers get to notice and return.
constexpr auto kAfterCutShort = std::chrono::seconds(3);

void LogTo(const std::function<void(std::string_view)>& log, const std::string& line) {
  if (log) {
    log(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

std::string PlainReply(int status, std::string_view text) {
  std::string body = std::string(text) + "\n";
  char head[256];
  std::snprintf(head, sizeof head,
                "HTTP/1.1 %d %s\r\nContent-Type: text/plain; charset=utf-8\r\n"
                "Content-Length: %zu\r\nConnection: close\r\n\r\n",
                status, std::string(StatusText(status)).c_str(), body.size());
  return head + body;
}

}  // namespace

class Session;

// What the server and its sessions share: the live sessions (for a graceful
// stop) and whether one has begun.
struct ServerShared {
  std::function<void(std::string_view)> log;
  std::atomic<bool> stopping{false};
  std::mutex mu;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
  // Called, while stopping, when the last session has ended.
  std::function<void()> on_last_session;

  void Log(const std::string& line) const { LogTo(log, line); }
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
          ServerShared& shared)
      : stream_(std::move(socket)), router_(router), workers_(workers), opts_(opts), shared_(shared) {}
  ~Session() { shared_.Remove(this); }

  void Start() {
    shared_.Add(this, weak_from_this());
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
  }

  bool stopping() const { return shared_.stopping; }

  // A graceful stop has begun: a connection waiting for its next request
  // closes now; one with a request under way closes after its reply.
  void OnStop() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      if (self->awaiting_request_ && self->buffer_.size() == 0) self->Close();
    });
  }

  // The graceful stop has run out of time: the request is cancelled and the
  // connection closed, so its handler's reads and writes fail at once.
  void CutShort() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      if (self->current_cancel_) self->current_cancel_->Raise();
      self->client_gone_ = true;
      self->Close();
    });
  }

  // Called from a worker while its handler runs: sends the reply bytes
  // framed so far and waits until they are written (they stay in place
  // meanwhile, so nothing is copied). Returns false when the connection failed.
  bool FlushBlocking() {
    std::promise<bool> done;
    auto future = done.get_future();
    net::post(stream_.get_executor(), [self = shared_from_this(), &done] {
      if (self->client_gone_) {
        done.set_value(false);
        return;
      }
      self->stream_.expires_after(self->opts_.io_timeout);
      net::async_write(self->stream_, self->ReplyBuffers(), [self, &done](beast::error_code ec, size_t) {
        self->stream_.expires_never();
        if (ec) self->client_gone_ = true;
        done.set_value(!ec);
      });
    });
    bool ok = future.get();
    reply_.Clear();
    return ok;
  }

  // Called from a worker: reads the next piece of a streamed body.
  long ReadBodyBlocking(char* buf, size_t len, std::string* error) {
    for (;;) {
      auto done = std::make_shared<std::promise<std::pair<beast::error_code, size_t>>>();
      auto future = done->get_future();
      net::post(stream_.get_executor(), [self = shared_from_this(), buf, len, done] {
        auto& parser = *self->stream_parser_;
        if (parser.is_done()) {
          done->set_value({{}, 0});
          return;
        }
        parser.get().body().data = buf;
        parser.get().body().size = len;
        parser.get().body().more = true;
        self->ArmBodyTimer();
        bhttp::async_read_some(self->stream_, self->buffer_, parser,
                               [self, len, done](beast::error_code ec, size_t n) {
                                 self->stream_.expires_never();
                                 self->body_bytes_ += n;
                                 if (ec == bhttp::error::need_buffer) ec = {};
                                 size_t got = len - self->stream_parser_->get().body().size;
                                 done->set_value({ec, got});
                               });
      });
      auto [ec, got] = future.get();
      if (ec) {
        *error = ec.message();
        return -1;
      }
      if (got > 0) return static_cast<long>(got);
      if (StreamDone()) return 0;
    }
  }

 private:
  class StreamReader;

  std::array<net::const_buffer, 3> ReplyBuffers() const {
    return {net::buffer(reply_.head), net::buffer(reply_.body), net::buffer(reply_.tail)};
  }

  bool StreamDone() {
    auto done = std::make_shared<std::promise<bool>>();
    auto future = done->get_future();
    net::post(stream_.get_executor(),
              [self = shared_from_this(), done] { done->set_value(self->stream_parser_->is_done()); });
    return future.get();
  }

  // Bounds the wait for the next piece of a body: it must come within the
  // inactivity limit, before the body's overall deadline, and soon enough
  // that the body keeps up the minimum rate (after the grace period).
  void ArmBodyTimer() {
    auto rate = std::max<size_t>(opts_.min_body_rate, 1);
    auto by_rate = body_start_ + opts_.body_grace +
                   std::chrono::milliseconds(static_cast<int64_t>(body_bytes_ / rate * 1000 + body_bytes_ % rate * 1000 / rate));
    stream_.expires_at(std::min({Clock::now() + opts_.io_timeout, body_start_ + opts_.body_deadline, by_rate}));
  }

  void StartBodyClock() {
    body_start_ = Clock::now();
    body_bytes_ = 0;
  }

  void ReadHeader() {
    awaiting_request_ = true;
    if (shared_.stopping && buffer_.size() == 0) return Close();
    header_parser_.emplace();
    header_parser_->header_limit(
        static_cast<std::uint32_t>(std::min(opts_.header_limit, kMaxPendingBytes)));
    // The size limit depends on the route, known only after the header.
    // (An empty optional would compare below every length, so: the maximum.)
    header_parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    string_parser_.reset();
    stream_parser_.reset();
    stream_.expires_after(opts_.header_timeout);
    bhttp::async_read_header(stream_, buffer_, *header_parser_,
                             [self = shared_from_this()](beast::error_code ec, size_t) {
                               self->OnHeader(ec);
                             });
  }

  void OnHeader(beast::error_code ec) {
    awaiting_request_ = false;
    if (ec == bhttp::error::end_of_stream || ec == net::error::eof ||
        ec == beast::error::timeout || ec == net::error::operation_aborted ||
        ec == net::error::connection_reset) {
      return Close();
    }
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

  void StartRequest() {

    auto& head = header_parser_->get();
    auto req = std::make_shared<Request>();
    req->method = std::string(head.method_string());
    req->target = std::string(head.target());
    std::string_view target = req->target;
    if (target.starts_with("http://") || target.starts_with("https://")) {
      size_t slash = target.find('/', target.find("//") + 2);
      target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    if (!target.starts_with("/")) return Fail(400, "400 Bad Request");
    size_t q = target.find('?');
    auto path = PercentDecode(target.substr(0, q));
    if (!path) return Fail(400, "400 Bad Request: invalid URL escape");
    req->path = std::move(*path);
    if (q != std::string_view::npos) req->raw_query = std::string(target.substr(q + 1));
    for (const auto& f : head) {
      req->headers.Add(std::string_view(f.name_string().data(), f.name_string().size()),
                       std::string_view(f.value().data(), f.value().size()));
    }
    if (int status = FramingFault(req->headers); status != 0) {
      return Fail(status, status == 501 ? "501 Not Implemented" : "400 Bad Request");
    }
    keep_alive_ = header_parser_->keep_alive();
    head_request_ = head.method() == bhttp::verb::head;

    auto match = std::make_shared<Router::Match>(router_.Find(req->method, req->path, req->raw_query));
    bool has_body = header_parser_->chunked() || header_parser_->content_length().value_or(0) > 0;
    bool expect_continue =
        has_body && EqualsIgnoreCase(req->headers.Get("Expect"), "100-continue");
    auto go_on = [self = shared_from_this(), req, match] { self->ReadBody(req, match); };
    if (!expect_continue) return go_on();
    auto msg = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
    stream_.expires_after(opts_.io_timeout);
    net::async_write(stream_, net::buffer(*msg), [self = shared_from_this(), msg, go_on](
                                                     beast::error_code ec, size_t) {
      if (ec) return self->Close();
      go_on();
    });
  }

  void ReadBody(std::shared_ptr<Request> req, std::shared_ptr<Router::Match> match);

  // While a handler runs, a read on the idle socket notices a client that
  // goes away, so its request can be cancelled. Bytes of a pipelined next
  // request are kept for the next parse.
  void Watch(std::shared_ptr<CancelSignal> cancel) {
    stream_.expires_never();
    // A buffer already full of pipelined bytes is left alone until the reply is out.
    size_t room = std::min<size_t>(4096, buffer_.max_size() - buffer_.size());
    if (room == 0) return;
    watching_ = true;
    stream_.async_read_some(buffer_.prepare(room), [self = shared_from_this(), cancel](
                                                         beast::error_code ec, size_t n) {
      self->watching_ = false;
      if (!ec) {
        self->buffer_.commit(n);
      } else if (ec != net::error::operation_aborted) {
        self->client_gone_ = true;
        cancel->Raise();
      }
      if (self->after_watch_) {
        auto next = std::move(self->after_watch_);
        self->after_watch_ = nullptr;
        next();
      }
    });
  }

  void Handle(std::shared_ptr<Request> req, std::shared_ptr<Router::Match> match);
  void ReadWholeBody(std::shared_ptr<Request> req, std::shared_ptr<Router::Match> match);
  // Runs the handler, leaving the reply's last bytes in reply_; returns
  // whether the connection may stay open. A handler that throws is logged
  // and answered with 500 when nothing of its reply has gone out yet; else
  // the connection is closed, as the reply cannot be completed.
  bool RunHandler(const Router::Match& match, Request& req, bool buffered);

  // Sends the reply's last bytes (in reply_) in one gathered write.
  void SendLast(bool keep) {
    if (reply_.empty() || client_gone_) {
      reply_.Clear();
      return AfterReply(keep);
    }
    stream_.expires_after(opts_.io_timeout);
    net::async_write(stream_, ReplyBuffers(), [self = shared_from_this(), keep](beast::error_code ec, size_t) {
      self->stream_.expires_never();
      self->reply_.Clear();
      if (ec) self->client_gone_ = true;
      self->AfterReply(keep && !ec);
    });
  }

  void AfterReply(bool keep) {
    if (stream_parser_ && !stream_parser_->is_done()) keep = false;  // unread body left
    if (watching_) {
      // Runs from the watch's completion, which holds the session alive; a
      // strong reference here would be a cycle if that completion never ran.
      after_watch_ = [this, keep] { Next(keep); };
      beast::error_code ignored;
      stream_.socket().cancel(ignored);
      return;
    }
    Next(keep);
  }

  void Next(bool keep) {
    current_cancel_.reset();
    if (!keep || client_gone_ || shared_.stopping) return Close();
    ReadHeader();
  }

  void Fail(int status, std::string_view text) {
    auto msg = std::make_shared<std::string>(PlainReply(status, text));
    stream_.expires_after(opts_.io_timeout);
    net::async_write(stream_, net::buffer(*msg),
                     [self = shared_from_this(), msg](beast::error_code ec, size_t) {
                       if (ec) return self->Close();
                       self->Linger();
                     });
  }

  // Closes after a refusal: stops sending, then drops what the client still
  // sends for a moment, so closing with unread bytes does not reset the
  // connection before the client has read the reply.
  void Linger() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kLingerTime);
    buffer_.clear();
    DrainSome(0);
  }

  void DrainSome(size_t drained) {
    if (drained >= kLingerBytes) return Close();
    stream_.async_read_some(buffer_.prepare(std::min<size_t>(16 * 1024, buffer_.max_size())),
                            [self = shared_from_this(), drained](beast::error_code ec, size_t n) {
                              self->buffer_.clear();
                              if (ec) return self->Close();
                              self->DrainSome(drained + n);
                            });
  }

  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.close();
  }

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
  std::shared_ptr<CancelSignal> current_cancel_;
  Clock::time_point body_start_;
  size_t body_bytes_ = 0;
};

class Session::StreamReader : public BodyReader {
 public:
  explicit StreamReader(std::shared_ptr<Session> s) : s_(std::move(s)) {}
  long Read(char* buf, size_t len, std::string* error) override {
    if (len == 0) return 0;
    return s_->ReadBodyBlocking(buf, len, error);
  }

 private:
  std::shared_ptr<Session> s_;
};

namespace {

// Requests answered on the I/O thread: router misses, and routes that never
// block and read no streamed body.
bool NeedsNoWorker(const Router::Match& match) {
  if (match.outcome != Router::Outcome::kFound) return true;
  return match.options.no_worker && !match.options.stream_body;
}

}  // namespace

void Session::ReadBody(std::shared_ptr<Request> req, std::shared_ptr<Router::Match> match) {
  StartBodyClock();
  if (match->outcome == Router::Outcome::kFound && match->options.stream_body) {
    stream_parser_.emplace(HeadOnly(std::move(*header_parser_)));
    stream_parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    // Beast reads no more than the buffer's free capacity at a time (512 bytes
    // after a small header); a streamed body needs whole reads.
    buffer_.reserve(buffer_.max_size());
    req->body_reader = std::make_unique<StreamReader>(shared_from_this());
    return Handle(req, match);
  }
  if (header_parser_->content_length().value_or(0) > opts_.body_limit) {
    return Fail(413, "413 Request Entity Too Large");
  }
  string_parser_.emplace(HeadOnly(std::move(*header_parser_)));
  string_parser_->body_limit(opts_.body_limit);
  ReadWholeBody(std::move(req), std::move(match));
}

// Reads a body piece by piece, so each wait can be bounded by the body's
// deadline and minimum rate.
void Session::ReadWholeBody(std::shared_ptr<Request> req, std::shared_ptr<Router::Match> match) {
  if (string_parser_->is_done()) {
    stream_.expires_never();
    req->body = std::move(string_parser_->get().body());
    if (!NeedsNoWorker(*match)) Watch(req->cancel);
    return Handle(req, match);
  }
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
                           if (ec) return self->Close();
                           self->ReadWholeBody(req, match);
                         });
}

bool Session::RunHandler(const Router::Match& match, Request& req, bool buffered) {
  std::function<bool()> flush;
  if (!buffered) flush = [this] { return FlushBlocking(); };
  ReplyWriter w(&reply_, head_request_, [this] { return !keep_alive_ || stopping(); }, std::move(flush));
  try {
    Router::Dispatch(match, req, w);
    w.Finish();
    return keep_alive_ && !w.failed();
  } catch (const std::exception& e) {
    shared_.Log("http: " + req.method + " " + req.path + " failed: " + e.what());
  } catch (...) {
    shared_.Log("http: " + req.method + " " + req.path + " failed: unknown exception");
  }
  // A reply already under way cannot be completed: closing tells the client.
  reply_.Clear();
  if (!w.started()) reply_.head = PlainReply(500, "500 Internal Server Error");
  return false;
}

void Session::Handle(std::shared_ptr<Request> req, std::shared_ptr<Router::Match> match) {
  stream_.expires_never();
  current_cancel_ = req->cancel;
  if (NeedsNoWorker(*match)) {
    bool keep = RunHandler(*match, *req, /*buffered=*/true);
    return SendLast(keep);
  }
  workers_.Post([self = shared_from_this(), req, match] {
    bool keep = self->RunHandler(*match, *req, /*buffered=*/false);
    req->body_reader.reset();
    net::post(self->stream_.get_executor(), [self, keep] { self->SendLast(keep); });
  });
}

class Server::Impl {
 public:
  Impl(const Router& router, ServerOptions options)
      : router_(router),
        options_(std::move(options)),
        acceptor_(ioc_),
        stop_timer_(ioc_),
        workers_(options_.workers, options_.log) {  // options itself was moved from
    shared_.log = options_.log;
  }

  std::string Listen(const std::string& address, const std::string& port) {
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos) {
      return "listen tcp: lookup tcp/" + port + ": unknown port";
    }
    unsigned long number = std::stoul(port);
    if (number > 65535) return "listen tcp: address " + port + ": invalid port";
    if (!address.empty()) return ListenOn(address, static_cast<unsigned short>(number));
    beast::error_code ec;
    // Prefer one dual-stack socket; fall back to IPv4 where IPv6 is missing.
    for (auto proto : {tcp::v6(), tcp::v4()}) {
      ec = {};
      acceptor_.close(ec);
      ec = {};
      acceptor_.open(proto, ec);
      if (ec) continue;
      if (proto == tcp::v6()) acceptor_.set_option(net::ip::v6_only(false), ec);
      acceptor_.set_option(net::socket_base::reuse_address(true), ec);
      tcp::endpoint ep(proto == tcp::v6() ? net::ip::address(net::ip::address_v6::any())
                                          : net::ip::address(net::ip::address_v4::any()),
                       static_cast<unsigned short>(number));
      acceptor_.bind(ep, ec);
      if (ec) {
        if (ec == net::error::address_in_use || ec == net::error::access_denied) break;
        continue;
      }
      acceptor_.listen(net::socket_base::max_listen_connections, ec);
      if (!ec) return "";
    }
    std::string msg = ec.message();
    if (!msg.empty()) msg[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(msg[0])));
    return "listen tcp :" + port + ": bind: " + msg;
  }

  std::string ListenOn(const std::string& address, unsigned short port) {
    std::string host = address;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    beast::error_code ec;
    net::ip::address ip = net::ip::make_address(host, ec);
    if (ec) return "listen tcp: address " + address + ": not an IP address";
    std::string where = (ip.is_v6() ? "[" + ip.to_string() + "]" : ip.to_string()) + ":" + std::to_string(port);
    tcp::endpoint ep(ip, port);
    acceptor_.open(ep.protocol(), ec);
    if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(ep, ec);
    if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
    if (!ec) return "";
    beast::error_code ignored;
    acceptor_.close(ignored);
    std::string msg = ec.message();
    if (!msg.empty()) msg[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(msg[0])));
    return "listen tcp " + where + ": bind: " + msg;
  }

  uint16_t port() const {
    beast::error_code ec;
    return acceptor_.local_endpoint(ec).port();
  }

  void Run() {
    // Kept until Stop or the end of a shutdown: a handler on a worker may
    // still need the I/O threads when they have nothing else to do.
    auto work = net::make_work_guard(ioc_);
    Accept();
    std::vector<std::thread> threads;
    for (int i = 1; i < options_.io_threads; ++i) threads.emplace_back([this] { RunLoop(); });
    RunLoop();
    for (auto& t : threads) t.join();
    // The last reply can go out while its worker is still winding the task
    // down; give it a moment so that "idle" means idle once Run returns.
    for (int i = 0; i < 100 && shared_.stopping && !workers_.Idle(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard lock(shared_.mu);
    shared_.on_last_session = nullptr;
  }

  void Stop() { ioc_.stop(); }

  void Shutdown() {
    net::post(ioc_, [this] {
      if (shared_.stopping.exchange(true)) return;
      beast::error_code ignored;
      acceptor_.close(ignored);
      {
        std::lock_guard lock(shared_.mu);
        shared_.on_last_session = [this] { ioc_.stop(); };
        if (shared_.sessions.empty()) return ioc_.stop();
      }
      for (auto& s : shared_.Live()) s->OnStop();
      stop_timer_.expires_after(options_.shutdown_timeout);
      stop_timer_.async_wait([this](beast::error_code ec) {
        if (ec) return;
        auto busy = shared_.Live();
        cut_short_ = static_cast<int>(busy.size());
        for (auto& s : busy) s->CutShort();
        stop_timer_.expires_after(kAfterCutShort);
        stop_timer_.async_wait([this](beast::error_code ec) {
          if (!ec) ioc_.stop();
        });
      });
    });
  }

  int cut_short() const { return cut_short_; }
  bool workers_idle() const { return workers_.Idle(); }

 private:
  // Runs the I/O loop. An exception that escapes a completion handler has
  // already unwound that handler, dropping its connection (nothing else
  // refers to it); it is logged and the loop goes on with the others.
  void RunLoop() {
    for (;;) {
      try {
        ioc_.run();
        return;
      } catch (const std::exception& e) {
        shared_.Log(std::string("http: a connection was dropped after an unexpected failure: ") + e.what());
      } catch (...) {
        shared_.Log("http: a connection was dropped after an unexpected failure");
      }
    }
  }

  void Accept() {
    acceptor_.async_accept(net::make_strand(ioc_), [this](beast::error_code ec, tcp::socket socket) {
      if (ec) {
        if (ec == net::error::operation_aborted || shared_.stopping) return;
        // Out of descriptors and similar troubles pass; try again shortly.
        auto timer = std::make_shared<net::steady_timer>(ioc_, std::chrono::milliseconds(50));
        timer->async_wait([this, timer](beast::error_code) { Accept(); });
        return;
      }
      if (shared_.stopping) return;
      std::make_shared<Session>(std::move(socket), router_, workers_, options_, shared_)->Start();
      Accept();
    });
  }

  // Declared first: sessions refer to it until the last one is gone, which
  // may be while the members below are destroyed.
  ServerShared shared_;
  const Router& router_;
  ServerOptions options_;
  net::io_context ioc_;
  tcp::acceptor acceptor_;
  net::steady_timer stop_timer_;
  std::atomic<int> cut_short_{0};
  WorkerPool workers_;
};

Server::Server(const Router& router, ServerOptions options)
    : impl_(std::make_unique<Impl>(router, std::move(options))) {}
Server::~Server() = default;
std::string Server::Listen(const std::string& port) { return impl_->Listen("", port); }
std::string Server::Listen(const std::string& address, const std::string& port) {
  return impl_->Listen(address, port);
}
uint16_t Server::port() const { return impl_->port(); }
void Server::Run() { impl_->Run(); }
void Server::Stop() { impl_->Stop(); }
void Server::Shutdown() { impl_->Shutdown(); }
int Server::cut_short() const { return impl_->cut_short(); }
bool Server::workers_idle() const { return impl_->workers_idle(); }

}  // namespace kez::http
