#include "http/server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <cstdio>
#include <ctime>
#include <future>
#include <limits>
#include <optional>
#include <thread>

#include "http/path.h"
#include "http/reply_writer.h"
#include "http/worker_pool.h"

namespace kez::http {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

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

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, const Router& router, WorkerPool& workers, const ServerOptions& opts)
      : stream_(std::move(socket)), router_(router), workers_(workers), opts_(opts) {}

  void Start() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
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
        self->stream_.expires_after(self->opts_.io_timeout);
        bhttp::async_read_some(self->stream_, self->buffer_, parser,
                               [self, len, done](beast::error_code ec, size_t) {
                                 self->stream_.expires_never();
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

  void ReadHeader() {
    header_parser_.emplace();
    header_parser_->header_limit(static_cast<std::uint32_t>(opts_.header_limit));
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
    if (ec == bhttp::error::end_of_stream || ec == net::error::eof ||
        ec == beast::error::timeout || ec == net::error::operation_aborted ||
        ec == net::error::connection_reset) {
      return Close();
    }
    if (ec == bhttp::error::header_limit) return Fail(431, "431 Request Header Fields Too Large");
    if (ec) return Fail(400, "400 Bad Request");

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
    watching_ = true;
    stream_.expires_never();
    stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this(), cancel](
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

  // Sends the reply's last bytes (framed by the handler's writer into
  // reply_) in one gathered write.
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
    if (!keep || client_gone_) return Close();
    ReadHeader();
  }

  void Fail(int status, std::string_view text) {
    auto msg = std::make_shared<std::string>(PlainReply(status, text));
    stream_.expires_after(opts_.io_timeout);
    net::async_write(stream_, net::buffer(*msg),
                     [self = shared_from_this(), msg](beast::error_code, size_t) { self->Close(); });
  }

  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.close();
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::empty_body>> header_parser_;
  std::optional<bhttp::request_parser<bhttp::string_body>> string_parser_;
  std::optional<bhttp::request_parser<bhttp::buffer_body>> stream_parser_;
  const Router& router_;
  WorkerPool& workers_;
  const ServerOptions& opts_;
  bool keep_alive_ = false;
  bool head_request_ = false;
  bool watching_ = false;
  bool client_gone_ = false;
  std::function<void()> after_watch_;
  // The reply being sent; its buffers are reused from one request to the next.
  ReplyBytes reply_;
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

void Session::ReadBody(std::shared_ptr<Request> req, std::shared_ptr<Router::Match> match) {
  if (match->outcome == Router::Outcome::kFound && match->options.stream_body) {
    stream_parser_.emplace(std::move(*header_parser_));
    stream_parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    // Beast reads no more than the buffer's free capacity at a time (512 bytes
    // after a small header); a streamed body needs whole reads.
    buffer_.reserve(64 * 1024);
    req->body_reader = std::make_unique<StreamReader>(shared_from_this());
    return Handle(req, match);
  }
  if (header_parser_->content_length().value_or(0) > opts_.body_limit) {
    return Fail(413, "413 Request Entity Too Large");
  }
  string_parser_.emplace(std::move(*header_parser_));
  string_parser_->body_limit(opts_.body_limit);
  stream_.expires_after(opts_.io_timeout);
  bhttp::async_read(stream_, buffer_, *string_parser_,
                    [self = shared_from_this(), req, match](beast::error_code ec, size_t) {
                      if (ec == bhttp::error::body_limit) {
                        return self->Fail(413, "413 Request Entity Too Large");
                      }
                      if (ec) return self->Close();
                      req->body = std::move(self->string_parser_->get().body());
                      self->Watch(req->cancel);
                      self->Handle(req, match);
                    });
}

void Session::Handle(std::shared_ptr<Request> req, std::shared_ptr<Router::Match> match) {
  stream_.expires_never();
  workers_.Post([self = shared_from_this(), req, match] {
    ReplyWriter w(&self->reply_, self->head_request_, !self->keep_alive_,
                  [s = self.get()] { return s->FlushBlocking(); });
    Router::Dispatch(*match, *req, w);
    w.Finish();
    bool keep = self->keep_alive_ && !w.failed();
    req->body_reader.reset();
    net::post(self->stream_.get_executor(), [self, keep] { self->SendLast(keep); });
  });
}

class Server::Impl {
 public:
  Impl(const Router& router, ServerOptions options)
      : router_(router), options_(options), acceptor_(ioc_), workers_(options.workers) {}

  std::string Listen(const std::string& port) {
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos) {
      return "listen tcp: lookup tcp/" + port + ": unknown port";
    }
    unsigned long number = std::stoul(port);
    if (number > 65535) return "listen tcp: address " + port + ": invalid port";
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

  uint16_t port() const {
    beast::error_code ec;
    return acceptor_.local_endpoint(ec).port();
  }

  void Run() {
    Accept();
    std::vector<std::thread> threads;
    for (int i = 1; i < options_.io_threads; ++i) threads.emplace_back([this] { ioc_.run(); });
    ioc_.run();
    for (auto& t : threads) t.join();
  }

  void Stop() { ioc_.stop(); }

 private:
  void Accept() {
    acceptor_.async_accept(net::make_strand(ioc_), [this](beast::error_code ec, tcp::socket socket) {
      if (ec) {
        if (ec == net::error::operation_aborted) return;
        // Out of descriptors and similar troubles pass; try again shortly.
        auto timer = std::make_shared<net::steady_timer>(ioc_, std::chrono::milliseconds(50));
        timer->async_wait([this, timer](beast::error_code) { Accept(); });
        return;
      }
      std::make_shared<Session>(std::move(socket), router_, workers_, options_)->Start();
      Accept();
    });
  }

  const Router& router_;
  ServerOptions options_;
  net::io_context ioc_;
  tcp::acceptor acceptor_;
  WorkerPool workers_;
};

Server::Server(const Router& router, ServerOptions options)
    : impl_(std::make_unique<Impl>(router, options)) {}
Server::~Server() = default;
std::string Server::Listen(const std::string& port) { return impl_->Listen(port); }
uint16_t Server::port() const { return impl_->port(); }
void Server::Run() { impl_->Run(); }
void Server::Stop() { impl_->Stop(); }

}  // namespace kez::http
