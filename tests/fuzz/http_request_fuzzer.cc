// Request heads and bodies (Content-Length and chunked framing, trailers,
// pipelined requests) read the way the server reads them: a header parser
// with the server's header limit, then, for the same message, either a whole
// body up to the server's body limit or a streamed body in small buffers.
// The bytes arrive in reads of a size the first input byte picks. Any
// exception that escapes here would end the server, so it ends the run.
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "http/headers.h"
#include "http/path.h"
#include "http/server.h"

namespace {

namespace bhttp = boost::beast::http;
using boost::beast::error_code;

// The client's bytes, handed out `step` at a time as the socket would.
class Wire {
 public:
  Wire(std::string_view bytes, size_t step) : rest_(bytes), step_(step) {}
  // Moves the next read into pending; false when the client sent everything.
  bool Read(std::string* pending) {
    if (rest_.empty()) return false;
    size_t n = std::min(step_, rest_.size());
    pending->append(rest_.data(), n);
    rest_.remove_prefix(n);
    return true;
  }

 private:
  std::string_view rest_;
  size_t step_;
};

// Feeds pending bytes to parser until it is done (or, for a header parser,
// until the header is done). False on a parse error or when the client
// stopped sending too early.
template <class Parser>
bool Feed(Parser& parser, Wire& wire, std::string* pending, bool header_only) {
  for (;;) {
    if (header_only ? parser.is_header_done() : parser.is_done()) return true;
    error_code ec;
    size_t used = pending->empty() ? 0 : parser.put(boost::asio::buffer(*pending), ec);
    pending->erase(0, used);
    if (ec == bhttp::error::need_buffer) continue;
    if (ec && ec != bhttp::error::need_more) return false;
    if (used == 0 || ec == bhttp::error::need_more) {
      if (!wire.Read(pending)) {
        // The end of the stream: before any byte of a message it is a
        // clean close, after some it may end a body that runs to the end.
        if (!parser.got_some()) return false;
        parser.put_eof(ec);
        return !ec && (header_only ? parser.is_header_done() : parser.is_done());
      }
    }
  }
}

// The head as a handler sees it: decoded path, raw query and header fields.
void ReadHead(const bhttp::request_parser<bhttp::empty_body>& parser) {
  const auto& head = parser.get();
  std::string_view target(head.target().data(), head.target().size());
  if (target.starts_with("http://") || target.starts_with("https://")) {
    size_t slash = target.find('/', target.find("//") + 2);
    target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
  }
  if (!target.starts_with("/")) return;
  (void)kez::http::PercentDecode(target.substr(0, target.find('?')));
  kez::http::Headers headers;
  for (const auto& f : head) {
    headers.Add(std::string_view(f.name_string().data(), f.name_string().size()),
                std::string_view(f.value().data(), f.value().size()));
  }
  (void)kez::http::EqualsIgnoreCase(headers.Get("Expect"), "100-continue");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const kez::http::ServerOptions options;
  Wire wire(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), 1 + (mode & 0x3F) * 37);
  const bool streamed = mode & 0x40;
  std::string pending;

  // Keep-alive: requests follow each other on one connection.
  for (int request = 0; request < 16; ++request) {
    bhttp::request_parser<bhttp::empty_body> head;
    head.header_limit(static_cast<std::uint32_t>(options.header_limit));
    head.body_limit(std::numeric_limits<std::uint64_t>::max());
    if (!Feed(head, wire, &pending, true)) return 0;
    ReadHead(head);
    bool keep_alive = head.keep_alive();

    if (streamed) {
      bhttp::request_parser<bhttp::buffer_body> body(std::move(head));
      body.body_limit(std::numeric_limits<std::uint64_t>::max());
      body.eager(true);
      char buf[512];
      uint64_t total = 0;
      while (!body.is_done()) {
        body.get().body().data = buf;
        body.get().body().size = sizeof buf;
        body.get().body().more = true;
        error_code ec;
        size_t used = pending.empty() ? 0 : body.put(boost::asio::buffer(pending), ec);
        pending.erase(0, used);
        total += sizeof buf - body.get().body().size;
        if (ec == bhttp::error::need_buffer) continue;
        if (ec && ec != bhttp::error::need_more) return 0;
        if ((used == 0 || ec == bhttp::error::need_more) && !wire.Read(&pending)) {
          body.put_eof(ec);
          if (ec || !body.is_done()) return 0;
        }
      }
      FUZZ_CHECK(total <= size, "a body is no longer than the bytes sent");
    } else {
      if (head.content_length().value_or(0) > options.body_limit) return 0;  // 413
      bhttp::request_parser<bhttp::string_body> body(std::move(head));
      body.body_limit(options.body_limit);
      body.eager(true);
      if (!Feed(body, wire, &pending, false)) return 0;
      FUZZ_CHECK(body.get().body().size() <= size, "a body is no longer than the bytes sent");
    }
    if (!keep_alive) return 0;
  }
  return 0;
}
