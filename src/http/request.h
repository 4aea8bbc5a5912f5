// One HTTP request as the handlers see it: method, path, query, headers, the
// path variables the router matched, and either the whole body or, on routes
// that stream their body, a reader for it. Owned by the one request thread.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "http/headers.h"

namespace kez::http {

// Reads a request body piece by piece, for routes whose bodies may be too big
// to hold in memory. Read returns the number of bytes put into `buf`, 0 at the
// end of the body, or -1 when the client failed or went away (then `error`
// says why).
class BodyReader {
 public:
  virtual ~BodyReader() = default;
  virtual long Read(char* buf, size_t len, std::string* error) = 0;
};

// Tells a request's code that its client went away. The server raises it when
// the connection closes while the request is being handled; code that waits
// on something slow (a database statement) registers a callback to abandon it.
class CancelSignal {
 public:
  bool Cancelled() const { return cancelled_.load(); }
  // Runs `fn` once when the signal is raised (at once if it already was).
  // Returns a token for Unsubscribe.
  int Subscribe(std::function<void()> fn);
  void Unsubscribe(int token);
  void Raise();

 private:
  std::atomic<bool> cancelled_{false};
  std::mutex mu_;
  int next_ = 0;
  std::map<int, std::function<void()>> subscribers_;
};

struct Request {
  std::string method;   // "GET", "POST", ...
  std::string target;   // as sent: path and query
  std::string path;     // percent-decoded path
  std::string raw_query;  // the text after '?', undecoded
  Headers headers;
  std::string body;     // whole body, unless `body_reader` is set
  std::unique_ptr<BodyReader> body_reader;
  std::map<std::string, std::string, std::less<>> vars;  // path variables by name
  std::shared_ptr<CancelSignal> cancel = std::make_shared<CancelSignal>();

  // The path variable `name`, or "" when the route has none of that name.
  std::string_view Var(std::string_view name) const {
    auto it = vars.find(name);
    return it == vars.end() ? std::string_view() : std::string_view(it->second);
  }
};

}  // namespace kez::http
