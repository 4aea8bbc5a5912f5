// How the server reads a request: its parser with the limits that keep a
// connection's memory bounded and no field able to throw, and the check of how
// a body is framed. Shared by the server and the request fuzz target.
#ifndef KEZ_HTTP_REQUEST_PARSER_H_
#define KEZ_HTTP_REQUEST_PARSER_H_

#include <boost/beast/http.hpp>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "http/headers.h"

namespace kez::http {

// The most unparsed bytes a connection holds. A request head, a chunk-size
// line and a chunked body's trailer must each fit whole, so this bounds the
// memory of every connection. It also keeps any one header or trailer field
// below the 65,534 bytes at which the parser's field store throws.
constexpr size_t kMaxPendingBytes = 64 * 1024;
// Chunk extensions carry nothing this server uses; a few are tolerated.
constexpr size_t kMaxChunkExtensions = 1024;
// All trailer fields of a chunked body together; they are read and dropped.
constexpr size_t kMaxTrailerBytes = 8 * 1024;

// A request parser that refuses what the stock one would throw at or hold
// without bound: oversized fields become an error of the request, and chunk
// extensions and trailers are limited.
template <class Body>
class RequestParser : public boost::beast::http::request_parser<Body> {
 public:
  using boost::beast::http::request_parser<Body>::request_parser;

 private:
  void on_field_impl(boost::beast::http::field name, boost::beast::string_view name_string,
                     boost::beast::string_view value, boost::beast::error_code& ec) override {
    if (this->is_header_done()) {
      // A trailer: checked for size, then dropped (the head is already read).
      trailer_bytes_ += name_string.size() + value.size();
      if (trailer_bytes_ > kMaxTrailerBytes) ec = boost::beast::http::error::header_limit;
      return;
    }
    try {
      this->get().insert(name, name_string, value);
    } catch (const std::length_error&) {
      ec = boost::beast::http::error::header_limit;
    }
  }
  void on_chunk_header_impl(std::uint64_t, boost::beast::string_view extensions,
                            boost::beast::error_code& ec) override {
    if (extensions.size() > kMaxChunkExtensions) ec = boost::beast::http::error::bad_chunk_extension;
  }

  size_t trailer_bytes_ = 0;
};

// The parser of a request's head as the body parsers take it over.
inline boost::beast::http::request_parser<boost::beast::http::empty_body>&& HeadOnly(
    RequestParser<boost::beast::http::empty_body>&& p) {
  return std::move(p);
}

// Checks how a request's body is framed before any of it is read. A
// Transfer-Encoding must end in a single "chunked" and come without
// Content-Length, so that where the body ends is never in doubt (a proxy in
// front could otherwise see a different end and pass a hidden request).
// Returns 0 when the framing is sound, else the status to refuse it with.
int FramingFault(const Headers& headers);

}  // namespace kez::http

#endif  // KEZ_HTTP_REQUEST_PARSER_H_
