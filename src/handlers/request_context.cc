#include "handlers/request_context.h"

#include <thread>

namespace kez {

RequestContext::RequestContext(const http::Request& req)
    : ctx_(std::make_shared<Context>()), signal_(req.cancel) {
  // The signal is raised on an I/O thread; killing a statement talks to the
  // database, so it happens on a thread of its own.
  token_ = signal_->Subscribe([ctx = ctx_] { std::thread([ctx] { ctx->Cancel(); }).detach(); });
}

RequestContext::~RequestContext() {
  if (token_ >= 0) signal_->Unsubscribe(token_);
}

}  // namespace kez
