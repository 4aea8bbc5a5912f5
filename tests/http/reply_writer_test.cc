/*
 * Tests ReplyWriter's framing by driving it through a Wire, which collects the head, body and tail
 * a connection would send, and then parsing those bytes back with Parse. The writer gets a closing
 * predicate and a flush callback, which may be empty; with no callback, everything stays in
 * ReplyBytes until Finish. Cases check when Content-Length is declared and when the body goes
 * chunked, HEAD replies, statuses without a body, header sanitising, a failed flush and a late
 * Connection: close.
 */
#include "http/reply_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kez::http {
namespace {

// Drives a ReplyWriter as a connection would and keeps what went on the wire.
struct Wire {
  ReplyBytes reply;
  std::string bytes;
  int flushes = 0;

  // Appends whatever the writer has queued and clears it, so the output of successive flushes and
  // of Finish is concatenated in order.
  void Take() {
    bytes += reply.head;
    bytes += reply.body;
    bytes += reply.tail;
    reply.Clear();
  }
  // When buffered, flush stays empty; otherwise each flush is counted and drains reply into bytes.
  // The closing predicate here always returns false.
  ReplyWriter Writer(bool head_request = false, bool buffered = false) {
    std::function<bool()> flush;
    if (!buffered)
      flush = [this] {
        ++flushes;
        Take();
        return true;
      };
    return ReplyWriter(
        &reply, head_request, [] { return false; }, flush);
  }
};

// The head (without the Date line) and the body of a reply on the wire;
// chunked bodies are decoded and their framing checked.
struct Parsed {
  std::string head;
  std::string body;
};
Parsed Parse(const std::string& wire) {
  Parsed p;
  size_t end = wire.find("\r\n\r\n");
  EXPECT_NE(end, std::string::npos);
  // Walks the header lines through the last one; end + 2 takes in that line's CRLF. Date is
  // dropped because it carries the current time.
  for (size_t at = 0; at < end + 2;) {
    size_t eol = wire.find("\r\n", at);
    std::string line = wire.substr(at, eol - at);
    if (!line.starts_with("Date: ")) p.head += line + "\n";
    at = eol + 2;
  }
  std::string rest = wire.substr(end + 4);
  if (p.head.find("Transfer-Encoding: chunked") == std::string::npos) {
    p.body = rest;
    return p;
  }
  for (size_t at = 0;;) {
    size_t eol = rest.find("\r\n", at);
    // Each chunk begins with a hexadecimal size line; 1000 bytes is written "3e8". A size of 0
    // marks the last chunk, which must be followed only by the CRLF that ends the empty trailer.
    size_t size = std::stoul(rest.substr(at, eol - at), nullptr, 16);
    at = eol + 2;
    if (size == 0) {
      EXPECT_EQ(rest.substr(at), "\r\n");
      return p;
    }
    p.body += rest.substr(at, size);
    // The data of every chunk must be followed by CRLF.
    EXPECT_EQ(rest.substr(at + size, 2), "\r\n");
    at += size + 2;
  }
}

TEST(ReplyWriterTest, FramesEachWayOfProducingABody) {
  const std::string big(200'000, 'x');
  struct Case {
    std::string name;
    std::function<void(ReplyWriter&)> handler;
    bool buffered;
    std::string head;
    std::string body;
  };
  std::vector<Case> cases = {
      {"small piece", [](ReplyWriter& w) { w.Write("hello"); }, false,
       "HTTP/1.1 200 OK\nContent-Type: text/plain; charset=utf-8\nContent-Length: 5\n", "hello"},
      {"large whole body keeps a length",
       [&](ReplyWriter& w) {
         w.header().Set("Content-Type", "application/json");
         w.WriteHeader(201);
         // A single WriteWhole keeps a Content-Length even at 200000 bytes, and the case expects
         // no flush before Finish.
         w.WriteWhole(big);
       },
       false, "HTTP/1.1 201 Created\nContent-Type: application/json\nContent-Length: 200000\n", big},
      {"large body in pieces goes chunked",
       [](ReplyWriter& w) {
         // 200 pieces of 1000 bytes, 200000 bytes in all, must cause at least one flush, and the
         // reply goes chunked. The letters cycle a to z so the decoded order can be checked.
         for (int i = 0; i < 200; ++i) w.Write(std::string(1000, static_cast<char>('a' + i % 26)));
       },
       false, "HTTP/1.1 200 OK\nContent-Type: text/plain; charset=utf-8\nTransfer-Encoding: chunked\n", ""},
      {"whole body after pieces is appended",
       [](ReplyWriter& w) {
         w.Write("<p>");
         // WriteWhole after a Write appends to what is held: 3 + 8 bytes give Content-Length 11.
         // The type comes out as HTML from the content.
         w.WriteWhole("done</p>");
       },
       false, "HTTP/1.1 200 OK\nContent-Type: text/html; charset=utf-8\nContent-Length: 11\n", "<p>done</p>"},
      {"buffered reply keeps a length however large",
       [&](ReplyWriter& w) {
         for (int i = 0; i < 200; ++i) w.Write(big.substr(0, 1000));
       },
       true, "HTTP/1.1 200 OK\nContent-Type: text/plain; charset=utf-8\nContent-Length: 200000\n", big},
      {"no body for 204",
       [](ReplyWriter& w) {
         w.header().Set("Content-Length", "9");
         w.WriteHeader(204);
         // For a 204, both the handler's Content-Length and the body are dropped.
         w.WriteWhole("dropped");
       },
       false, "HTTP/1.1 204 No Content\n", ""},
      {"header values cannot split the reply",
       [](ReplyWriter& w) {
         // The CR and LF in the value come out as two spaces, so "Set-Cookie" stays inside the
         // X-Note line.
         w.header().Set("X-Note", "a\r\nSet-Cookie: x=1");
         w.WriteWhole("ok");
       },
       false,
       "HTTP/1.1 200 OK\nX-Note: a  Set-Cookie: x=1\nContent-Type: text/plain; "
       "charset=utf-8\nContent-Length: 2\n",
       "ok"},
      {"nothing written is an empty 200", [](ReplyWriter&) {}, false, "HTTP/1.1 200 OK\nContent-Length: 0\n",
       ""},
  };
  for (const Case& c : cases) {
    Wire wire;
    ReplyWriter w = wire.Writer(false, c.buffered);
    c.handler(w);
    w.Finish();
    wire.Take();
    Parsed p = Parse(wire.bytes);
    EXPECT_EQ(p.head, c.head) << c.name;
    // The chunked case's expected body is rebuilt here rather than stored in the table. It is the
    // only case expected to flush; every other reply must leave in one piece at Finish.
    if (c.name == "large body in pieces goes chunked") {
      std::string expected;
      for (int i = 0; i < 200; ++i) expected += std::string(1000, static_cast<char>('a' + i % 26));
      EXPECT_EQ(p.body, expected) << c.name;
      EXPECT_GT(wire.flushes, 0) << c.name;
    } else {
      EXPECT_EQ(p.body, c.body) << c.name;
      EXPECT_EQ(wire.flushes, 0) << c.name;
    }
  }
}

TEST(ReplyWriterTest, HeadRequestMeasuresTheBodyWithoutSendingIt) {
  Wire wire;
  ReplyWriter w = wire.Writer(/*head_request=*/true);
  // For a HEAD request, the 100000 bytes set Content-Length, but none of them are sent.
  w.WriteWhole(std::string(100'000, 'x'));
  w.Finish();
  wire.Take();
  Parsed p = Parse(wire.bytes);
  EXPECT_EQ(p.head, "HTTP/1.1 200 OK\nContent-Type: text/plain; charset=utf-8\nContent-Length: 100000\n");
  EXPECT_EQ(p.body, "");
}

TEST(ReplyWriterTest, AFailedFlushDropsTheRest) {
  ReplyBytes reply;
  int flushes = 0;
  ReplyWriter w(
      &reply, false, [] { return false; },
      [&] {
        ++flushes;
        reply.Clear();
        return false;
      });
  // The 70000-byte Write triggers one flush, and that flush fails. Every later write returns false
  // without flushing again, Finish adds nothing, and the reply stays empty.
  EXPECT_FALSE(w.Write(std::string(70'000, 'x')));
  EXPECT_FALSE(w.Write("more"));
  EXPECT_FALSE(w.WriteWhole("more"));
  w.Finish();
  EXPECT_TRUE(w.failed());
  EXPECT_TRUE(reply.empty());
  EXPECT_EQ(flushes, 1);
}

TEST(ReplyWriterTest, SaysCloseWhenAskedAtTheHead) {
  ReplyBytes reply;
  bool closing = false;
  ReplyWriter w(
      &reply, false, [&] { return closing; }, nullptr);
  w.Write("x");
  closing = true;  // e.g. the server began to stop while the handler ran
  w.Finish();
  // Closing was asked only after the Write, and with no flush callback the head is built at
  // Finish, so it still says Connection: close.
  EXPECT_NE(reply.head.find("\r\nConnection: close\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kez::http
