// The HTTP/1.1 server: accepts connections and reads requests asynchronously
// on a few I/O threads, and runs each request's handler on a worker pool so a
// blocking handler never stalls the I/O. Keep-alive connections that sit idle
// cost no worker. Malformed requests get 400 and the connection is closed.
// Start-up calls Listen, then Run, which blocks while serving.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "http/router.h"

namespace kez::http {

struct ServerOptions {
  int io_threads = 2;
  int workers = 32;
  // From the start of waiting for a request to its last header byte: ends
  // idle keep-alive connections and clients that send headers too slowly.
  std::chrono::seconds header_timeout{60};
  // Inactivity limit while a body is read or a reply is written.
  std::chrono::seconds io_timeout{60};
  size_t header_limit = 64 * 1024;
  // Bodies that are read whole before the handler runs are refused above this
  // size (413); routes that stream their body have no limit.
  size_t body_limit = 64 * 1024 * 1024;
};

class Server {
 public:
  Server(const Router& router, ServerOptions options = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds every local interface on `port` (a decimal text). Returns "" on
  // success, or an error text such as "listen tcp :8080: bind: Address already in use".
  std::string Listen(const std::string& port);
  // The bound port (useful after Listen("0")).
  uint16_t port() const;
  // Serves until Stop is called; accept failures (out of descriptors and the
  // like) are retried, so nothing but Stop ends it.
  void Run();
  void Stop();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kez::http
