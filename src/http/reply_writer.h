// Frames a handler's reply for the wire. The status line and headers go out
// with the first body bytes. A body the handler hands over whole becomes the
// reply body as it is, without a copy, and goes out with a Content-Length;
// bytes written piece by piece gather in the connection's buffer and go out
// with a Content-Length when the handler finishes within the buffer, chunked
// once they outgrow it. Head, body and framing leave in one gathered write.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "http/headers.h"
#include "http/response_writer.h"

namespace kez::http {

// A reply's bytes that are ready to go, written in this order with one
// gathered write. A connection keeps one and reuses its buffers.
struct ReplyBytes {
  std::string head;       // status line and headers, and/or a chunk-size line
  std::string body;       // body bytes
  std::string_view tail;  // framing after the body ("\r\n", "0\r\n\r\n", ...)

  bool empty() const { return head.empty() && body.empty() && tail.empty(); }
  // Empties the pieces; buffers up to a modest size keep their memory for the
  // next reply, larger ones give it back.
  void Clear();
};

class ReplyWriter : public ResponseWriter {
 public:
  // Frames into `out`. `head_request`: the body is measured but not sent.
  // `close`: asked when the head is framed; true makes the reply say
  // Connection: close. `flush` sends what `out` holds while the handler is
  // still running, returns false when the connection failed, and leaves
  // `out` cleared; without it the whole reply waits for Finish (for handlers
  // that run where they cannot wait for their own writes).
  ReplyWriter(ReplyBytes* out, bool head_request, std::function<bool()> close, std::function<bool()> flush);

  Headers& header() override { return headers_; }
  void WriteHeader(int status) override;
  bool Write(std::string_view data) override;
  bool WriteWhole(std::string body) override;
  void Abandon() override { failed_ = true; }

  // Frames the rest of the reply into `out`, for the connection to send after
  // the handler returned (empty when the connection already failed).
  void Finish();
  bool failed() const { return failed_; }
  // Whether some of the reply has gone out.
  bool started() const { return sent_header_; }
  // For the request's record: its status, the body bytes handed over, and
  // the first bytes of a 5xx reply's body (its cause).
  int status() const { return status_; }
  uint64_t body_bytes() const { return body_bytes_; }
  std::string_view error_text() const { return error_text_; }

 private:
  void Flush();
  void Note(std::string_view data);
  void Frame(bool final);
  void AppendHead(bool final);

  ReplyBytes* out_;
  bool head_request_;
  std::function<bool()> close_;
  std::function<bool()> flush_;
  Headers headers_;
  int status_ = 0;
  uint64_t body_bytes_ = 0;
  std::string error_text_;
  bool sent_header_ = false;
  bool chunked_ = false;
  bool failed_ = false;
};

// "Tue, 15 Dec 2026 08:06:44 GMT" for now; formatted at most once a second
// per thread.
std::string_view HttpDate();

}  // namespace kez::http
