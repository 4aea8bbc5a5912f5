/*
 * ReplyWriter gathers a handler's reply into a ReplyBytes. Write appends body bytes, and once 64
 * KiB gather and a flush callback exists, it frames and sends them; WriteWhole moves in a whole
 * body, and Finish frames the rest. Frame writes the head the first time it runs, with a
 * Content-Length when the body is final and chunked encoding otherwise, then wraps later buffers
 * in chunk framing. After a failure, nothing more is framed.
 */
#include "http/reply_writer.h"

#include <charconv>
#include <ctime>

#include "http/sniff.h"
#include "http/status_text.h"

namespace kez::http {
namespace {

// Bodies written piece by piece are sent in chunks of about this size.
constexpr size_t kFlushThreshold = 64 * 1024;
// A connection keeps buffers up to this size between replies.
constexpr size_t kKeepCapacity = 128 * 1024;

// 1xx, 204 and 304 replies carry no body.
bool BodyAllowed(int status) { return status >= 200 && status != 204 && status != 304; }

// Header text goes out with line breaks and NULs blanked, so a value can
// never split the reply.
void AppendHeaderText(std::string_view v, std::string* out) {
  size_t start = out->size();
  out->append(v);
  // Only the bytes just appended are scanned.
  for (size_t i = start; i < out->size(); ++i) {
    char& c = (*out)[i];
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
}

template <class N>
void AppendNumber(N n, std::string* out, int base = 10) {
  // 24 bytes hold any 64-bit number in base 10 or 16.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n, base);
  out->append(buf, end);
}

}  // namespace

void ReplyBytes::Clear() {
  head.clear();
  body.clear();
  tail = {};
  // clear() keeps capacity, so a buffer that grew past 128 KiB is swapped with an empty string to
  // release it.
  if (body.capacity() > kKeepCapacity) std::string().swap(body);
  if (head.capacity() > kKeepCapacity) std::string().swap(head);
}

std::string_view HttpDate() {
  thread_local std::time_t formatted_at = -1;
  thread_local char text[64];
  thread_local size_t length = 0;
  std::time_t now = std::time(nullptr);
  // Reformatted only when the second changes; each thread keeps its own text.
  if (now != formatted_at) {
    std::tm tm{};
    gmtime_r(&now, &tm);
    length = std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    formatted_at = now;
  }
  return {text, length};
}

ReplyWriter::ReplyWriter(ReplyBytes* out, bool head_request, std::function<bool()> close,
                         std::function<bool()> flush)
    : out_(out), head_request_(head_request), close_(std::move(close)), flush_(std::move(flush)) {}

void ReplyWriter::WriteHeader(int status) {
  // The first status set wins and later calls are ignored.
  if (status_ == 0) status_ = status;
}

void ReplyWriter::Note(std::string_view data) {
  body_bytes_ += data.size();
  constexpr size_t kErrorTextBytes = 300;
  // A body's bytes are kept as the error text only when the status is already 5xx at the time of
  // writing, up to 300 bytes in all.
  if (status_ >= 500 && error_text_.size() < kErrorTextBytes) {
    error_text_.append(data.substr(0, kErrorTextBytes - error_text_.size()));
  }
}

bool ReplyWriter::Write(std::string_view data) {
  if (failed_) return false;
  if (status_ == 0) status_ = 200;
  Note(data);
  out_->body.append(data);
  if (flush_ && out_->body.size() >= kFlushThreshold) Flush();
  return !failed_;
}

bool ReplyWriter::WriteWhole(std::string body) {
  if (failed_) return false;
  // Once the head is out or bytes are buffered, a whole body is appended like any write to keep
  // the order.
  if (sent_header_ || !out_->body.empty()) return Write(body);
  if (status_ == 0) status_ = 200;
  Note(body);
  out_->body = std::move(body);
  return true;
}

void ReplyWriter::Finish() {
  if (status_ == 0) status_ = 200;
  if (failed_) {
    out_->Clear();
    return;
  }
  Frame(true);
}

void ReplyWriter::Flush() {
  if (failed_) return;
  Frame(false);
  // The flush callback must leave `out` cleared; a false return marks the writer as failed.
  if (!out_->empty()) failed_ = !flush_();
}

void ReplyWriter::Frame(bool final) {
  bool body = BodyAllowed(status_) && !head_request_;
  out_->head.clear();
  out_->tail = {};
  if (!sent_header_) {
    AppendHead(final);
    sent_header_ = true;
  }
  // For a HEAD request or a bodiless status, the counted bytes are dropped.
  if (!body) {
    out_->body.clear();
    return;
  }
  if (!chunked_) return;
  if (!out_->body.empty()) {
    // Chunk size in hex: 70000 bytes give "11170\r\n".
    AppendNumber(out_->body.size(), &out_->head, 16);
    out_->head.append("\r\n");
    // The final tail ends this chunk and adds the zero-length last chunk.
    out_->tail = final ? std::string_view("\r\n0\r\n\r\n") : std::string_view("\r\n");
  } else if (final) {
    out_->tail = "0\r\n\r\n";
  }
}

void ReplyWriter::AppendHead(bool final) {
  const std::string& body = out_->body;
  if (BodyAllowed(status_)) {
    if (!headers_.Has("Content-Type") && !body.empty()) {
      headers_.Set("Content-Type", DetectContentType(body));
    }
    if (!headers_.Has("Content-Length") && !headers_.Has("Transfer-Encoding")) {
      // When the first framing is also the last, the whole body is known and gets a
      // Content-Length; otherwise it is chunked.
      if (final) {
        char length[24];
        auto [end, ec] = std::to_chars(length, length + sizeof length, body.size());
        headers_.Set("Content-Length", std::string_view(length, end - length));
      } else {
        chunked_ = true;
        headers_.Set("Transfer-Encoding", "chunked");
      }
    }
  } else {
    // Bodiless statuses lose any length headers; a HEAD reply keeps the measured Content-Length.
    headers_.Del("Content-Length");
    headers_.Del("Transfer-Encoding");
  }
  if (!headers_.Has("Date")) headers_.Set("Date", HttpDate());
  // close_ is asked only here, once, when the head is framed.
  if (close_ && close_()) headers_.Set("Connection", "close");
  std::string& out = out_->head;
  out.append("HTTP/1.1 ");
  AppendNumber(status_, &out);
  out.push_back(' ');
  out.append(StatusText(status_));
  out.append("\r\n");
  for (const auto& [k, v] : headers_.fields()) {
    AppendHeaderText(k, &out);
    out.append(": ");
    AppendHeaderText(v, &out);
    out.append("\r\n");
  }
  out.append("\r\n");
}

}  // namespace kez::http
