// Request heads and bodies (Content-Length and chunked framing, chunk
// extensions, trailers, pipelined requests) read the way the server reads
// them: its parser with its limits on a connection buffer of its size, its
// check of how a body is framed, then either the whole body up to the body
// limit or a streamed body in the handler's buffers. The bytes arrive in
// reads of a size the first input byte picks. An exception that escapes here
// would escape the server's I/O thread too, so it ends the run.
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "http/headers.h"
#include "http/path.h"
#include "http/request_parser.h"
#include "http/server.h"

namespace {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using beast::error_code;

// The server's own parser, limits and framing check.
using kez::http::FramingFault;
using kez::http::HeadOnly;
using kez::http::kMaxPendingBytes;
using kez::http::RequestParser;

// The connection: the client's bytes, handed out `step` at a time as reads
// complete, into a buffer that holds at most kMaxPendingBytes unparsed bytes.
class Connection {
 public:
  Connection(std::string_view bytes, size_t step) : rest_(bytes), step_(step) {}

  std::string pending;

  enum class Read { kMore, kEnd, kFull };
  Read ReadSome() {
    if (rest_.empty()) return Read::kEnd;
    size_t room = kMaxPendingBytes - std::min(kMaxPendingBytes, pending.size());
    if (room == 0) return Read::kFull;
    size_t n = std::min({step_, rest_.size(), room});
    pending.append(rest_.data(), n);
    rest_.remove_prefix(n);
    return Read::kMore;
  }

 private:
  std::string_view rest_;
  size_t step_;
};

// Feeds the connection's bytes to parser until it is done (a header parser:
// until its header is done). False when the request fails: a parse error, a
// full buffer, or the client stopping early.
template <class Parser>
bool Feed(Parser& parser, Connection& conn, bool header_only) {
  for (;;) {
    if (header_only ? parser.is_header_done() : parser.is_done()) return true;
    error_code ec;
    size_t used = conn.pending.empty() ? 0 : parser.put(boost::asio::buffer(conn.pending), ec);
    conn.pending.erase(0, used);
    if (ec == bhttp::error::need_buffer) continue;
    if (ec && ec != bhttp::error::need_more) return false;
    if (used > 0 && !ec) continue;
    switch (conn.ReadSome()) {
      case Connection::Read::kMore: break;
      case Connection::Read::kFull: return false;  // 431 or 400 and close
      case Connection::Read::kEnd:
        if (!parser.got_some()) return false;  // a clean close between requests
        parser.put_eof(ec);
        return !ec && (header_only ? parser.is_header_done() : parser.is_done());
    }
  }
}

// The head as the server takes it apart; false when it refuses the request.
bool ReadHead(const RequestParser<bhttp::empty_body>& parser) {
  const auto& head = parser.get();
  std::string_view target(head.target().data(), head.target().size());
  if (target.starts_with("http://") || target.starts_with("https://")) {
    size_t slash = target.find('/', target.find("//") + 2);
    target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
  }
  if (!target.starts_with("/")) return false;
  if (!kez::http::PercentDecode(target.substr(0, target.find('?')))) return false;
  kez::http::Headers headers;
  for (const auto& f : head) {
    headers.Add(std::string_view(f.name_string().data(), f.name_string().size()),
                std::string_view(f.value().data(), f.value().size()));
  }
  if (FramingFault(headers) != 0) return false;
  // What passes the check is framed one way only: chunked when there is a
  // Transfer-Encoding, else by Content-Length or as no body.
  FUZZ_CHECK(parser.chunked() == headers.Has("Transfer-Encoding"), "framing agrees with the parser");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const kez::http::ServerOptions options;
  Connection conn(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1),
                  1 + (mode & 0x3F) * 37);
  const bool streamed = mode & 0x40;

  // Keep-alive: requests follow each other on one connection.
  for (int request = 0; request < 16; ++request) {
    RequestParser<bhttp::empty_body> head;
    head.header_limit(static_cast<std::uint32_t>(std::min(options.header_limit, kMaxPendingBytes)));
    head.body_limit(std::numeric_limits<std::uint64_t>::max());
    if (!Feed(head, conn, true)) return 0;
    if (!ReadHead(head)) return 0;
    bool keep_alive = head.keep_alive();

    if (streamed) {
      RequestParser<bhttp::buffer_body> body(HeadOnly(std::move(head)));
      body.body_limit(std::numeric_limits<std::uint64_t>::max());
      body.eager(true);
      char buf[512];
      uint64_t total = 0;
      while (!body.is_done()) {
        body.get().body().data = buf;
        body.get().body().size = sizeof buf;
        body.get().body().more = true;
        error_code ec;
        size_t used = conn.pending.empty() ? 0 : body.put(boost::asio::buffer(conn.pending), ec);
        conn.pending.erase(0, used);
        total += sizeof buf - body.get().body().size;
        if (ec == bhttp::error::need_buffer) continue;
        if (ec && ec != bhttp::error::need_more) return 0;
        if (used > 0 && !ec) continue;
        Connection::Read r = conn.ReadSome();
        if (r == Connection::Read::kFull) return 0;
        if (r == Connection::Read::kEnd) {
          body.put_eof(ec);
          if (ec || !body.is_done()) return 0;
        }
      }
      FUZZ_CHECK(total <= size, "a body is no longer than the bytes sent");
    } else {
      if (head.content_length().value_or(0) > options.body_limit) return 0;  // 413
      RequestParser<bhttp::string_body> body(HeadOnly(std::move(head)));
      body.body_limit(options.body_limit);
      body.eager(true);
      if (!Feed(body, conn, false)) return 0;
      FUZZ_CHECK(body.get().body().size() <= size, "a body is no longer than the bytes sent");
    }
    if (!keep_alive) return 0;
  }
  return 0;
}
