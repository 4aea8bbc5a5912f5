/*
 * Parses a multipart body out of one fixed buffer in which begin_ and end_ mark the unread bytes.
 * Fill moves those bytes to the front and reads more, ReadLine yields lines for the preamble and
 * header blocks, and ReadSome yields content up to the next delimiter. NextPart drives the states
 * from kPreamble to kHeaders, then alternates between kContent and kHeaders until kDone; kFailed
 * can be reached from any state. Views handed out point into the buffer and are invalidated by the
 * next Fill's memmove.
 */
#include "http/multipart_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/text.h"

namespace kez::http {
namespace {

// One read from the body; the server hands out at most this much anyway.
constexpr size_t kReadChunk = 256 << 10;

// Blanks allowed between a boundary and its line ending.
constexpr size_t kMaxPadding = 256;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

MultipartReader::MultipartReader(BodyReader& body, std::string_view boundary, size_t max_header_bytes)
    : body_(body), boundary_("--" + std::string(boundary)), max_header_bytes_(max_header_bytes) {
  // Room for one full read plus a header line and a padded boundary line; 8 covers the "--" and
  // line ending. With a 20-character boundary: 262144 + 16384 + 22 + 256 + 8 = 278814.
  cap_ = kReadChunk + max_header_bytes + boundary_.size() + kMaxPadding + 8;
  buf_ = std::make_unique<char[]>(cap_);
}

MultipartReader::~MultipartReader() = default;

bool MultipartReader::Fail(std::string message) {
  // Only the first message is kept, so a later failure cannot hide its cause.
  if (state_ != State::kFailed) error_ = std::move(message);
  state_ = State::kFailed;
  return false;
}

bool MultipartReader::Fill() {
  if (body_ended_ || state_ == State::kFailed) return false;
  if (begin_ > 0) {
    std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // The buffer is full of unconsumed bytes with no line end or delimiter in it, so no more can be
  // read.
  if (end_ == cap_) return Fail("multipart: line too long");
  auto [n, err] = body_.Read(buf_.get() + end_, cap_ - end_);
  if (!err.ok()) return Fail("multipart: reading body: " + err.message());
  if (n == 0) {
    // The flag sticks, so later Fill calls return false without touching the body again.
    body_ended_ = true;
    return false;
  }
  end_ += n;
  return true;
}

bool MultipartReader::ReadLine(std::string_view* line, size_t max_len, const char* too_long) {
  // scanned skips bytes already searched: after a Fill, the `pending` bytes before it are known to
  // hold no '\n'.
  size_t scanned = begin_;
  for (;;) {
    const char* start = buf_.get() + scanned;
    const void* nl = std::memchr(start, '\n', end_ - scanned);
    if (nl) {
      size_t at = static_cast<size_t>(static_cast<const char*>(nl) - buf_.get());
      *line = std::string_view(buf_.get() + begin_, at - begin_);
      begin_ = at + 1;
      return true;
    }
    if (end_ - begin_ > max_len) return Fail(too_long);
    size_t pending = end_ - begin_;
    // At the end of the body this returns false without an error; the caller chooses the message.
    if (!Fill()) return false;
    scanned = begin_ + pending;
  }
}

int MultipartReader::DelimiterEnds(size_t at) {
  size_t q = at + delimiter_.size();
  // Two bytes are needed to check for the "--" of the closing delimiter.
  if (end_ - q < 2) return -1;
  const char* b = buf_.get();
  if (b[q] == '-' && b[q + 1] == '-') return 1;
  size_t r = q;
  while (r < end_ && IsBlank(b[r])) ++r;
  if (r - q > kMaxPadding) return -2;
  if (r == end_) return -1;
  if (b[r] == '\n') return 1;
  if (b[r] != '\r') return 0;
  if (r + 1 == end_) return -1;
  return b[r + 1] == '\n' ? 1 : 0;
}

// Called only where DelimiterEnds returned 1, so the bytes read below are known to be buffered.
bool MultipartReader::SkipBoundaryLine(size_t at) {
  size_t q = at + delimiter_.size();
  const char* b = buf_.get();
  if (b[q] == '-' && b[q + 1] == '-') {
    state_ = State::kDone;
    // The epilogue means nothing; read it off so the connection stays usable.
    begin_ = end_;
    while (Fill()) begin_ = end_;
    return state_ != State::kFailed;
  }
  while (IsBlank(b[q])) ++q;
  // Skips 2 bytes for CRLF and 1 for LF.
  begin_ = q + (b[q] == '\r' ? 2 : 1);
  state_ = State::kHeaders;
  return true;
}

std::string_view MultipartReader::ReadSome() {
  if (state_ != State::kContent) return {};
  // Bytes that might begin a delimiter split across reads are held back: with a 7-byte delimiter
  // and 100 unmatched bytes, 94 are returned and 6 kept.
  const size_t keep = delimiter_.size() - 1;
  size_t from = 0;  // bytes before this are known to be content
  for (;;) {
    std::string_view avail(buf_.get() + begin_, end_ - begin_);
    size_t p = avail.find(delimiter_, from);
    size_t content = 0;
    if (p == std::string_view::npos) {
      // Bytes before `from` are already known to be content, because a match there turned out not
      // to end the part.
      content = std::max(from, avail.size() > keep ? avail.size() - keep : 0);
    } else {
      int ends = DelimiterEnds(begin_ + p);
      if (ends == 0) {
        from = p + 1;
        continue;
      }
      if (ends == -2) {
        Fail("multipart: malformed boundary line");
        return {};
      }
      // A delimiter at the front that ends the part is consumed with its line; returning empty
      // marks the end of the part, and the state is now kHeaders or kDone.
      if (p == 0 && ends == 1) {
        SkipBoundaryLine(begin_);
        return {};
      }
      // The content before the delimiter is returned first; the next call finds the delimiter at
      // offset 0.
      content = p;
    }
    if (content > 0) {
      begin_ += content;
      return avail.substr(0, content);
    }
    // Nothing can be returned yet, so more is read; the body ending inside a part is a fault.
    if (!Fill()) {
      Fail("multipart: unexpected end of body");
      return {};
    }
  }
}

bool MultipartReader::NextPart(Headers* headers) {
  *headers = Headers();
  if (state_ == State::kContent) {
    // Whatever is left of the current part is drained.
    while (!ReadSome().empty()) {
    }
  }
  if (state_ == State::kPreamble) {
    // Skip lines up to the first boundary line; its ending sets the line
    // ending of every delimiter that follows.
    for (;;) {
      std::string_view line;
      if (!ReadLine(&line, max_header_bytes_, "multipart: line too long")) {
        return Fail("multipart: no boundary in body");
      }
      bool crlf = !line.empty() && line.back() == '\r';
      if (crlf) line.remove_suffix(1);
      if (!line.starts_with(boundary_)) continue;
      std::string_view rest = line.substr(boundary_.size());
      // A closing boundary before any opening one means a form with no parts: kDone, and false
      // without an error.
      if (rest.starts_with("--") && Trim(rest.substr(2)).empty()) {
        state_ = State::kDone;
        begin_ = end_;
        while (Fill()) begin_ = end_;
        return false;
      }
      // A line like "--xyzabc" only starts with the boundary text and is not a boundary line.
      if (!Trim(rest).empty()) continue;
      delimiter_ = (crlf ? "\r\n" : "\n") + boundary_;
      state_ = State::kHeaders;
      break;
    }
  }
  // Here the reader is in kDone or kFailed.
  if (state_ != State::kHeaders) return false;

  std::vector<std::pair<std::string, std::string>> fields;
  size_t total = 0;
  for (;;) {
    std::string_view line;
    if (!ReadLine(&line, max_header_bytes_, "multipart: part header too large")) {
      return Fail("multipart: unexpected end of body");
    }
    // Each line plus its '\n' counts against one limit for the whole header block of a part.
    total += line.size() + 1;
    if (total > max_header_bytes_) return Fail("multipart: part header too large");
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    if (IsBlank(line.front())) {
      // A folded line continues the previous field.
      if (fields.empty()) return Fail("multipart: malformed part header line");
      fields.back().second += ' ';
      fields.back().second += Trim(line);
      continue;
    }
    size_t colon = line.find(':');
    std::string_view name = colon == std::string_view::npos ? std::string_view() : line.substr(0, colon);
    // Bytes at or below space and from 127 up are refused; with a signed char, high bytes are
    // negative and are caught by the first test.
    if (name.empty() || std::any_of(name.begin(), name.end(), [](char c) { return c <= ' ' || c >= 127; })) {
      return Fail("multipart: malformed part header line");
    }
    fields.emplace_back(std::string(name), std::string(Trim(line.substr(colon + 1))));
  }
  // Fields are copied into strings as they are read because a later ReadLine may move the buffer;
  // they reach `headers` only once the block is complete.
  for (const auto& [name, value] : fields) headers->Add(name, value);
  state_ = State::kContent;
  return true;
}

}  // namespace kez::http
