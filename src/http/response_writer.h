// What a handler writes its reply to. The status line and headers go out with
// the first body bytes that leave the buffer (or when the handler returns);
// a handler that wrote nothing answers 200 with an empty body. Without a
// Content-Type the server guesses one from the first bytes of the body, and
// without a Content-Length a reply that outgrows the buffer is sent chunked.
// Used by the one request thread only.
#pragma once

#include <string>
#include <string_view>

#include "http/headers.h"

namespace kez::http {

class ResponseWriter {
 public:
  virtual ~ResponseWriter() = default;
  // Headers of the reply; changes after the headers went out have no effect.
  virtual Headers& header() = 0;
  // Sets the status; only the first call counts.
  virtual void WriteHeader(int status) = 0;
  // Appends body bytes (sending status 200 first if no status was set).
  // Returns false once the client is gone; later writes are dropped.
  virtual bool Write(std::string_view data) = 0;
  // The whole body in one piece. When nothing was written before, the text
  // becomes the reply body as it is (no copy) and goes out with a
  // Content-Length; otherwise it is appended like Write.
  // By value so that an override can keep the body without a copy.
  virtual bool WriteWhole(std::string body) {  // NOLINT(performance-unnecessary-value-param)
    return Write(body);
  }
  // Gives up a reply whose body is under way (a streamed body whose source
  // failed): the connection closes without ending the body, so the client
  // sees it cut short instead of taking the part for the whole. Later
  // writes are dropped.
  virtual void Abandon() {}
};

}  // namespace kez::http
