// MultipartReader: walks the parts of a multipart body as it streams in,
// never holding more than one read buffer. Used by one request thread;
// nothing throws.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "http/body_reader.h"
#include "http/headers.h"

namespace kez::http {

// Walks the parts of one multipart body. The boundary is the Content-Type's
// parameter; lines may end in CRLF or, as the first boundary line decides,
// in LF alone. A preamble before the first boundary and an epilogue after
// the last are skipped (the epilogue is read to the end so the connection
// can carry another request).
class MultipartReader {
 public:
  MultipartReader(BodyReader& body, std::string_view boundary, size_t max_header_bytes = 16 << 10);
  ~MultipartReader();
  MultipartReader(const MultipartReader&) = delete;
  MultipartReader& operator=(const MultipartReader&) = delete;

  // Moves to the next part, skipping what is left of the current one, and
  // fills `headers` with its header fields. False at the end of the body,
  // and on a fault (then error() is not empty).
  bool NextPart(Headers* headers);
  // The next piece of the current part's content: a view into the reader's
  // buffer, valid until the next call. Empty at the end of the part, and on
  // a fault (then error() is not empty).
  std::string_view ReadSome();
  const std::string& error() const { return error_; }

 private:
  enum class State { kPreamble, kHeaders, kContent, kDone, kFailed };
  // Reads more of the body behind what is buffered; false at its end or on a fault.
  bool Fill();
  // The next line (without its '\n'), reading more as needed; fails with
  // `too_long` past max_len bytes.
  bool ReadLine(std::string_view* line, size_t max_len, const char* too_long);
  // Records the first fault; later ones keep it.
  bool Fail(std::string message);
  // After a delimiter at `at`: 1 when it ends the part, 0 when the bytes are
  // content after all, -1 when more bytes are needed to tell.
  int DelimiterEnds(size_t at);
  bool SkipBoundaryLine(size_t at);

  BodyReader& body_;
  std::string boundary_;   // "--" and the boundary
  std::string delimiter_;  // line ending, "--" and the boundary
  size_t max_header_bytes_;
  State state_ = State::kPreamble;
  bool body_ended_ = false;
  std::unique_ptr<char[]> buf_;
  size_t cap_ = 0, begin_ = 0, end_ = 0;
  std::string error_;
};

}  // namespace kez::http
