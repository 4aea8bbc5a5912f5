// The database context of one request: cancelled when the client goes away,
// so the statement it is running is abandoned rather than finishing for
// nobody. Lives on the stack of a handler operation.
#pragma once

#include <memory>

#include "db/context.h"
#include "http/request.h"

namespace kez {

class RequestContext {
 public:
  explicit RequestContext(const http::Request& req);
  ~RequestContext();
  RequestContext(const RequestContext&) = delete;
  RequestContext& operator=(const RequestContext&) = delete;

  const Context& get() const { return *ctx_; }
  operator const Context&() const { return *ctx_; }

 private:
  std::shared_ptr<Context> ctx_;
  std::shared_ptr<http::CancelSignal> signal_;
  int token_ = -1;
};

}  // namespace kez
