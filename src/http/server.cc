#include "http/server.h"

#include <sys/socket.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/integers.h"
#include "core/text.h"
#include "http/session.h"
#include "http/worker_pool.h"

namespace kez::http {
namespace {

// Once shutdown_timeout has passed and the connections still busy are
// closed, how long their handlers get to notice and return.
constexpr auto kAfterCutShort = std::chrono::seconds(3);

// One event loop per I/O thread: a connection lives on one loop, so its
// reads, writes and replies never wake another I/O thread, and each loop
// runs without the locking that a loop shared by threads needs.
std::vector<std::unique_ptr<net::io_context>> MakeLoops(int threads) {
  std::vector<std::unique_ptr<net::io_context>> loops;
  for (int i = 0; i < std::max(threads, 1); ++i) loops.push_back(std::make_unique<net::io_context>(1));
  return loops;
}

}  // namespace

class Server::Impl {
 public:
  Impl(const Router& router, ServerOptions options)
      : router_(router),
        options_(std::move(options)),
        loops_(MakeLoops(options_.io_threads)),
        ioc_(*loops_.front()),
        acceptor_(ioc_),
        stop_timer_(ioc_),
        workers_(options_.workers, options_.log) {  // options itself was moved from
    shared_.log = options_.log;
    shared_.on_request = options_.on_request;
  }

  std::string Listen(const std::string& address, const std::string& port) {
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) {
      return "listen tcp: lookup tcp/" + port + ": unknown port";
    }
    int64_t number = *ParseInt64(port);  // at most five digits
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
    if (!msg.empty()) msg[0] = ToLowerAscii(msg[0]);
    return "listen tcp :" + port + ": bind: " + msg;
  }

  std::string ListenOn(const std::string& address, unsigned short port) {
    std::string host = address;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    beast::error_code ec;
    net::ip::address ip = net::ip::make_address(host, ec);
    if (ec) return "listen tcp: address " + address + ": not an IP address";
    std::string where =
        (ip.is_v6() ? "[" + ip.to_string() + "]" : ip.to_string()) + ":" + std::to_string(port);
    tcp::endpoint ep(ip, port);
    acceptor_.open(ep.protocol(), ec);
    if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(ep, ec);
    if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
    if (!ec) return "";
    beast::error_code ignored;
    acceptor_.close(ignored);
    std::string msg = ec.message();
    if (!msg.empty()) msg[0] = ToLowerAscii(msg[0]);
    return "listen tcp " + where + ": bind: " + msg;
  }

  std::string Adopt(int fd) {
    beast::error_code ec;
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return "not a socket";
    if (addr.ss_family != AF_INET && addr.ss_family != AF_INET6) return "not a TCP socket";
    acceptor_.assign(addr.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), fd, ec);
    if (ec) return ec.message();
    return "";
  }

  uint16_t port() const {
    beast::error_code ec;
    return acceptor_.local_endpoint(ec).port();
  }

  void Run() {
    // Kept until Stop or the end of a shutdown: a handler on a worker may
    // still need the I/O threads when they have nothing else to do.
    std::vector<net::executor_work_guard<net::io_context::executor_type>> work;
    for (auto& loop : loops_) work.push_back(net::make_work_guard(*loop));
    Accept();
    std::vector<std::thread> threads;
    for (size_t i = 1; i < loops_.size(); ++i) threads.emplace_back([this, i] { RunLoop(*loops_[i]); });
    RunLoop(ioc_);
    for (auto& t : threads) t.join();
    // The last reply can go out while its worker is still winding the task
    // down; give it a moment so that "idle" means idle once Run returns.
    for (int i = 0; i < 100 && shared_.stopping && !workers_.Idle(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard lock(shared_.mu);
    shared_.on_last_session = nullptr;
  }

  void Stop() { StopLoops(); }

  void Shutdown() {
    net::post(ioc_, [this] {
      if (shared_.stopping.exchange(true)) return;
      beast::error_code ignored;
      acceptor_.close(ignored);
      {
        std::lock_guard lock(shared_.mu);
        shared_.on_last_session = [this] { StopLoops(); };
        if (shared_.sessions.empty()) return StopLoops();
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
          if (!ec) StopLoops();
        });
      });
    });
  }

  int cut_short() const { return cut_short_; }
  size_t open_connections() { return shared_.Count(); }
  bool workers_idle() const { return workers_.Idle(); }

 private:
  // Runs the I/O loop. An exception that escapes a completion handler has
  // already unwound that handler, dropping its connection (nothing else
  // refers to it); it is logged and the loop goes on with the others.
  void RunLoop(net::io_context& loop) {
    for (;;) {
      try {
        loop.run();
        return;
      } catch (const std::exception& e) {
        shared_.Log(std::string("http: a connection was dropped after an unexpected failure: ") + e.what());
      } catch (...) {
        shared_.Log("http: a connection was dropped after an unexpected failure");
      }
    }
  }

  void StopLoops() {
    for (auto& loop : loops_) loop->stop();
  }

  void Accept() {
    // Connections are dealt to the loops in turn.
    net::io_context& loop = *loops_[next_loop_++ % loops_.size()];
    acceptor_.async_accept(net::make_strand(loop), [this](beast::error_code ec, tcp::socket socket) {
      if (ec) {
        if (ec == net::error::operation_aborted || shared_.stopping) return;
        // Out of descriptors and similar troubles pass; try again shortly.
        auto timer = std::make_shared<net::steady_timer>(ioc_, std::chrono::milliseconds(50));
        timer->async_wait([this, timer](beast::error_code) { Accept(); });
        return;
      }
      if (shared_.stopping) return;
      if (options_.max_connections > 0 && shared_.Count() >= options_.max_connections) {
        // Accepted and closed at once: the client learns now, and this
        // process keeps descriptors for its database and files. Logged
        // before the close, so whoever sees the close finds the line.
        if (auto now = std::chrono::steady_clock::now(); now - cap_logged_at_ > std::chrono::minutes(1)) {
          cap_logged_at_ = now;
          shared_.Log("http: " + std::to_string(options_.max_connections) +
                      " connections are open (MAX_CONNECTIONS); new ones are closed until some end");
        }
        beast::error_code ignored;
        socket.close(ignored);
        return Accept();
      }
      std::make_shared<Session>(std::move(socket), router_, workers_, options_, shared_)->Start();
      Accept();
    });
  }

  // Declared first: sessions refer to it until the last one is gone, which
  // may be while the members below are destroyed.
  ServerShared shared_;
  const Router& router_;
  ServerOptions options_;
  std::vector<std::unique_ptr<net::io_context>> loops_;
  // The first loop: it also accepts, and runs the shutdown's steps.
  net::io_context& ioc_;
  tcp::acceptor acceptor_;
  net::steady_timer stop_timer_;
  std::atomic<int> cut_short_{0};
  // When the connection cap was last logged; only the accept chain, one
  // completion at a time, touches it.
  std::chrono::steady_clock::time_point cap_logged_at_{};
  // The loop the next connection goes to; only the accept chain touches it.
  size_t next_loop_ = 0;
  WorkerPool workers_;
};

Server::Server(const Router& router, ServerOptions options)
    : impl_(std::make_unique<Impl>(router, std::move(options))) {}
Server::~Server() = default;
Error Server::Listen(const std::string& port) { return Listen("", port); }
Error Server::Listen(const std::string& address, const std::string& port) {
  std::string failure = impl_->Listen(address, port);
  return failure.empty() ? Error() : Error(failure);
}
Error Server::Adopt(int fd) {
  std::string failure = impl_->Adopt(fd);
  return failure.empty() ? Error() : Error("listening socket " + std::to_string(fd) + ": " + failure);
}
uint16_t Server::port() const { return impl_->port(); }
size_t Server::open_connections() const { return impl_->open_connections(); }
void Server::Run() { impl_->Run(); }
void Server::Stop() { impl_->Stop(); }
void Server::Shutdown() { impl_->Shutdown(); }
int Server::cut_short() const { return impl_->cut_short(); }
bool Server::workers_idle() const { return impl_->workers_idle(); }

}  // namespace kez::http
