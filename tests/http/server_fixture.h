// Runs an http::Server in this process on a free port, for tests of the
// server and of file serving over real connections.
#pragma once

#include <memory>
#include <thread>

#include "http/router.h"
#include "http/server.h"

namespace kez::http {

class InProcessServer {
 public:
  explicit InProcessServer(const Router& router, ServerOptions options = {})
      : server_(std::make_unique<Server>(router, options)) {
    error_ = server_->Listen("0").message();
    thread_ = std::thread([this] { server_->Run(); });
  }
  ~InProcessServer() {
    server_->Stop();
    thread_.join();
  }
  int port() const { return server_->port(); }
  const std::string& listen_error() const { return error_; }

 private:
  std::unique_ptr<Server> server_;
  std::string error_;
  std::thread thread_;
};

}  // namespace kez::http
