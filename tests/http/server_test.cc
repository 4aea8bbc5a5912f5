/*
 * Runs a real Server in process through InProcessServer and talks to it over sockets with
 * HttpClient and Fetch. The tests cover keep-alive, per-request records, header and body limits,
 * body framing, cancellation, worker scheduling, shutdown and listening. ServerTest registers one
 * route per behaviour and starts the server only after the router is complete. Its log and
 * on_request callbacks run on server threads, so they append under log_mu_, and the tests read
 * under the same lock. Some tests build their own Router and options to vary workers, body rate or
 * shutdown timeout.
 */
#include "http/server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "http/server_fixture.h"
#include "support/http_client.h"

namespace kez::http {
namespace {

using testing::Fetch;
using testing::HttpClient;

class ServerTest : public ::testing::Test {
 protected:
  ServerTest() {
    // Echoes the body after "hello ", so a reply shows exactly which body bytes the handler
    // received.
    router_.Handle("/hello", {"GET", "POST"},
                   [](Request& req, ResponseWriter& w) { w.Write("hello " + req.body); });
    router_.Handle("/html", {"GET"}, [](Request&, ResponseWriter& w) { w.Write("<div>x</div>"); });
    router_.Handle("/big", {"GET"}, [](Request&, ResponseWriter& w) {
      for (int i = 0; i < 200; ++i) w.Write(std::string(1000, 'a' + i % 26));
    });
    router_.Handle("/empty", {"GET"}, [](Request&, ResponseWriter& w) { w.WriteHeader(204); });
    router_.Handle("/header", {"GET"}, [](Request&, ResponseWriter& w) {
      w.header().Set("X-Evil", "a\r\nSet-Cookie: x=1");
      w.Write("ok");
    });
    // Polls for up to 5 s (500 × 10 ms) or until the request's context is done. The OnCancel
    // callback sets cancelled_, and the registration is replaced before the reply is written.
    router_.Handle("/wait", {"GET"}, [this](Request& req, ResponseWriter& w) {
      CancelRegistration on_cancel = req.context().OnCancel([this] { cancelled_ = true; });
      for (int i = 0; i < 500 && !req.context().Done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      on_cancel = CancelRegistration();
      w.Write("done");
    });
    router_.Handle(
        "/upload", {"POST"},
        [](Request& req, ResponseWriter& w) {
          size_t total = 0;
          char buf[1000];
          for (;;) {
            // Reads the streamed body until a read fails or returns 0, then answers with the byte
            // count.
            auto [n, err] = req.body_reader->Read(buf, sizeof buf);
            if (!err.ok() || n == 0) break;
            total += n;
          }
          w.Write(std::to_string(total));
        },
        RouteOptions{.stream_body = true});
    router_.Handle(
        "/json", {"POST"}, [](Request& req, ResponseWriter& w) { w.Write("json " + req.body); },
        RouteOptions{.json_body = true});
    router_.Handle("/throw", {"GET"}, [](Request&, ResponseWriter&) { throw std::runtime_error("boom"); });
    router_.Handle(
        "/throw-quick", {"GET"}, [](Request&, ResponseWriter&) { throw std::runtime_error("boom"); },
        RouteOptions{.no_worker = true});
    // Writes 100000 bytes before throwing, so part of a 200 reply is already out by the time the
    // exception is raised.
    router_.Handle("/throw-late", {"GET"}, [](Request&, ResponseWriter& w) {
      for (int i = 0; i < 100; ++i) w.Write(std::string(1000, 'x'));
      throw std::runtime_error("late");
    });
    // Created last, once every route is in the router.
    server_ = std::make_unique<InProcessServer>(router_, Options());
  }
  ServerOptions Options() {
    ServerOptions o;
    // The body limit is 1 MiB and the JSON limit 64 KiB; header_timeout ends clients that never
    // finish their header.
    o.body_limit = 1024 * 1024;
    o.json_body_limit = 64 * 1024;
    o.header_timeout = std::chrono::seconds(2);
    o.log = [this](std::string_view line) {
      std::lock_guard lock(log_mu_);
      log_ += std::string(line) + "\n";
    };
    o.on_request = [this](const RequestRecord& r) {
      std::lock_guard lock(log_mu_);
      records_.push_back({std::string(r.method), std::string(r.path), std::string(r.route), r.status,
                          r.bytes_in, std::string(r.error_text)});
    };
    return o;
  }
  int port() const { return server_->port(); }

  Router router_;
  std::mutex log_mu_;
  std::string log_;
  struct Record {
    std::string method, path, route;
    int status;
    uint64_t bytes_in;
    std::string error;
  };
  std::vector<Record> records_;
  std::atomic<bool> cancelled_{false};
  std::unique_ptr<InProcessServer> server_;
};

TEST_F(ServerTest, KeepAliveServesSeveralRequestsOnOneConnection) {
  HttpClient c(port());
  for (int i = 0; i < 3; ++i) {
    auto r = c.Send("POST", "/hello", {}, "n" + std::to_string(i));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "hello n" + std::to_string(i));
  }
  auto r = c.Send("GET", "/big");
  EXPECT_EQ(r.body.size(), 200000u);
  // /big writes 200 pieces of 1000 bytes, and they arrive chunked on the same connection.
  EXPECT_EQ(r.Header("Transfer-Encoding"), "chunked");
  // A bodiless GET echoes just "hello ", so nothing from the earlier POST bodies carries over.
  EXPECT_EQ(c.Send("GET", "/hello").body, "hello ");
}

// Each request leaves one record for the access log and the metrics: the
// route's pattern (never the values in the path), the status, the body bytes
// read and, for a 5xx, its cause; requests refused before routing too.
TEST_F(ServerTest, EveryAnsweredRequestLeavesOneRecord) {
  struct Case {
    std::string method, target, body;
    Record want;
  } cases[] = {
      {"POST", "/hello?x=1", "abc", {"POST", "/hello", "/hello", 200, 3, ""}},
      {"GET", "/no/such/page", "", {"GET", "/no/such/page", "", 404, 0, ""}},
      {"DELETE", "/hello", "", {"DELETE", "/hello", "", 405, 0, ""}},
      {"GET", "/throw", "", {"GET", "/throw", "/throw", 500, 0, "boom"}},
      {"GET", "/bad%zzescape", "", {"GET", "", "", 400, 0, ""}},
  };
  for (const auto& c : cases) {
    {
      std::lock_guard lock(log_mu_);
      // Clearing before each request leaves exactly one record to inspect.
      records_.clear();
    }
    // For /hello?x=1, the record's path drops the query and bytes_in counts the 3 body bytes. A
    // 404 or 405 records no route. The bad escape is refused with an empty path but a known
    // method.
    auto r = Fetch(port(), c.method, c.target, {}, c.body);
    EXPECT_EQ(r.status, c.want.status) << c.target;
    std::lock_guard lock(log_mu_);
    ASSERT_EQ(records_.size(), 1u) << c.target;
    const Record& got = records_[0];
    EXPECT_EQ(got.method, c.want.method) << c.target;
    EXPECT_EQ(got.path, c.want.path) << c.target;
    EXPECT_EQ(got.route, c.want.route) << c.target;
    EXPECT_EQ(got.status, c.want.status) << c.target;
    EXPECT_EQ(got.bytes_in, c.want.bytes_in) << c.target;
    EXPECT_EQ(got.error, c.want.error) << c.target;
  }
}

TEST_F(ServerTest, GuessesContentTypeAndSetsLengthAndDate) {
  // "hello " is 6 bytes, hence Content-Length 6, and plain text is the guessed type.
  auto text = Fetch(port(), "GET", "/hello");
  EXPECT_EQ(text.Header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(text.Header("Content-Length"), "6");
  EXPECT_FALSE(text.Header("Date").empty());
  EXPECT_EQ(Fetch(port(), "GET", "/html").Header("Content-Type"), "text/html; charset=utf-8");
  auto empty = Fetch(port(), "GET", "/empty");
  EXPECT_EQ(empty.status, 204);
  // A 204 carries no body, so no Content-Type is guessed.
  EXPECT_FALSE(empty.HasHeader("Content-Type"));
}

TEST_F(ServerTest, HeaderValuesCannotSplitTheReply) {
  auto r = Fetch(port(), "GET", "/header");
  EXPECT_EQ(r.status, 200);
  // The CR LF inside X-Evil does not start a new header, so the client sees no Set-Cookie.
  EXPECT_FALSE(r.HasHeader("Set-Cookie"));
}

TEST_F(ServerTest, MalformedRequestsGet400AndTheConnectionCloses) {
  // The four requests are: no valid request line, a header line without a colon, a bad escape in
  // the path, and a non-numeric Content-Length.
  for (std::string raw :
       {std::string("GARBAGE\r\n\r\n"), std::string("GET /hello HTTP/1.1\r\nHost x\r\n\r\n"),
        std::string("GET /%zz HTTP/1.1\r\nHost: x\r\n\r\n"),
        std::string("GET /hello HTTP/1.1\r\nContent-Length: abc\r\n\r\n")}) {
    HttpClient c(port());
    ASSERT_TRUE(c.WriteRaw(raw));
    auto r = c.ReadReply();
    EXPECT_EQ(r.status, 400) << raw;
    EXPECT_TRUE(c.ClosedByPeer()) << raw;
  }
  // The server still answers afterwards.
  EXPECT_EQ(Fetch(port(), "GET", "/hello").status, 200);
}

TEST_F(ServerTest, OversizedBodiesAndHeadersAreRefused) {
  HttpClient big(port());
  // The declared 2 MiB is over the 1 MiB body_limit, so the 413 comes from the header alone.
  ASSERT_TRUE(big.WriteRaw("POST /hello HTTP/1.1\r\nHost: x\r\nContent-Length: 2097152\r\n\r\n"));
  EXPECT_EQ(big.ReadReply().status, 413);
  HttpClient chunks(port());
  ASSERT_TRUE(chunks.WriteRaw("POST /hello HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"));
  // Each chunk is 0x100000 bytes, 1 MiB; the second takes the body past the limit.
  std::string chunk = "100000\r\n" + std::string(0x100000, 'c') + "\r\n";
  chunks.WriteRaw(chunk);
  chunks.WriteRaw(chunk);
  EXPECT_EQ(chunks.ReadReply().status, 413);
  // A 100 KiB header value is refused with 431.
  auto h = Fetch(port(), "GET", "/hello", {{"X-Big", std::string(100 * 1024, 'y')}});
  EXPECT_EQ(h.status, 431);
}

// The router's refusals and a body over its limit are answered from the
// header alone: none of these requests sends its body, so a server that
// waited for it would never answer. The connection then closes.
TEST_F(ServerTest, RefusalsComeBeforeTheBodyIsRead) {
  struct Case {
    std::string label, method, target, headers;
    int status;
  } cases[] = {
      {"no such route", "POST", "/nowhere", "Content-Length: 67108864\r\n", 404},
      {"no such route, chunked", "POST", "/nowhere", "Transfer-Encoding: chunked\r\n", 404},
      {"no such route, expecting 100", "POST", "/nowhere",
       "Content-Length: 67108864\r\nExpect: 100-continue\r\n", 404},
      {"method not allowed", "PUT", "/hello", "Content-Length: 67108864\r\n", 405},
      {"a path to clean", "POST", "//hello", "Content-Length: 10\r\n", 301},
      {"over the JSON limit on a JSON route", "POST", "/json", "Content-Length: 65537\r\n", 413},
      {"over the JSON limit as application/json", "POST", "/hello",
       "Content-Type: application/json\r\nContent-Length: 65537\r\n", 413},
      {"over the JSON limit as JSON with a charset", "POST", "/hello",
       "Content-Type: Application/JSON ; charset=utf-8\r\nContent-Length: 65537\r\n", 413},
      {"over the JSON limit, expecting 100", "POST", "/json",
       "Content-Length: 65537\r\nExpect: 100-continue\r\n", 413},
      {"over the general limit", "POST", "/hello", "Content-Length: 67108864\r\n", 413},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    HttpClient client(port());
    ASSERT_TRUE(client.WriteRaw(c.method + " " + c.target + " HTTP/1.1\r\nHost: x\r\n" + c.headers + "\r\n"));
    // Even with Expect: 100-continue, the client gets the final status, not an interim 100. The 64
    // MiB and 65537-byte sizes are far past, and one byte past, their limits.
    EXPECT_EQ(client.ReadReply().status, c.status);
    EXPECT_TRUE(client.ClosedByPeer());
  }
  // Bodies within the limits are read as before.
  std::string form(100 * 1024, 'f');
  // 100 KiB of text/plain is under the 1 MiB general limit and is not JSON, so it is read.
  EXPECT_EQ(Fetch(port(), "POST", "/hello", {{"Content-Type", "text/plain"}}, form).body, "hello " + form);
  // 60 KiB is under the 64 KiB JSON limit.
  std::string json(60 * 1024, ' ');
  EXPECT_EQ(Fetch(port(), "POST", "/json", {}, json).body, "json " + json);
  // A JSON body that announces no size is held to the limit as it comes.
  HttpClient chunked(port());
  ASSERT_TRUE(chunked.WriteRaw("POST /json HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"));
  // 0x10001 is 65537 bytes, one past the JSON limit, sent as one chunk. The refusal comes while
  // the body is being read.
  chunked.WriteRaw("10001\r\n" + std::string(0x10001, ' ') + "\r\n0\r\n\r\n");
  EXPECT_EQ(chunked.ReadReply().status, 413);
}

TEST(ServerCapTest, ConnectionsPastTheCapAreClosedAtOnce) {
  Router router;
  router.Handle("/hello", {"GET"}, [](Request&, ResponseWriter& w) { w.Write("hello"); });
  ServerOptions options;
  // With a limit of 2, the first two clients hold both slots.
  options.max_connections = 2;
  std::string log;
  std::mutex log_mu;
  options.log = [&](std::string_view line) {
    std::lock_guard lock(log_mu);
    log += std::string(line) + "\n";
  };
  InProcessServer server(router, options);
  auto first = std::make_unique<HttpClient>(server.port());
  HttpClient second(server.port());
  EXPECT_EQ(first->Send("GET", "/hello").status, 200);  // both are open and idle now
  EXPECT_EQ(second.Send("GET", "/hello").status, 200);
  HttpClient third(server.port());
  // The third connection is closed with no request sent, and the log names MAX_CONNECTIONS.
  EXPECT_TRUE(third.ClosedByPeer());
  {
    std::lock_guard lock(log_mu);
    EXPECT_NE(log.find("2 connections are open (MAX_CONNECTIONS)"), std::string::npos) << log;
  }
  // Once one of them ends, a new client is served again.
  first.reset();
  int status = 0;
  for (int i = 0; i < 100 && status != 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    status = Fetch(server.port(), "GET", "/hello").status;
  }
  EXPECT_EQ(status, 200);
}

TEST_F(ServerTest, StreamedBodiesHaveNoLimitAndHonourExpectContinue) {
  // 3 MiB is three times the 1 MiB body_limit, yet the streamed route reads it all.
  std::string body(3 * 1024 * 1024, 'z');
  auto r = Fetch(port(), "POST", "/upload", {}, body);
  EXPECT_EQ(r.body, std::to_string(body.size())) << r.status;

  HttpClient c(port());
  ASSERT_TRUE(
      c.WriteRaw("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n"));
  // The interim 100 reply comes before the client sends any body.
  EXPECT_EQ(c.ReadReply().status, 100);
  ASSERT_TRUE(c.WriteRaw("abcde"));
  EXPECT_EQ(c.ReadReply().body, "5");

  HttpClient chunked(port());
  ASSERT_TRUE(
      chunked.WriteRaw("POST /upload HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "3\r\nabc\r\n4\r\ndefg\r\n0\r\n\r\n"));
  // Chunks of 3 and 4 bytes reach the handler as 7 bytes, without their framing.
  EXPECT_EQ(chunked.ReadReply().body, "7");
}

TEST_F(ServerTest, AClientThatGoesAwayCancelsItsRequest) {
  {
    HttpClient c(port());
    ASSERT_TRUE(c.WriteRaw("GET /wait HTTP/1.1\r\nHost: x\r\n\r\n"));
    // The pause lets the handler start before the socket closes at the end of the block.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Waits up to 2 s (200 × 10 ms) for the OnCancel callback to run.
  for (int i = 0; i < 200 && !cancelled_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(cancelled_);
  EXPECT_EQ(Fetch(port(), "GET", "/hello").status, 200);
}

TEST_F(ServerTest, PipelinedRequestsAreAnsweredInOrder) {
  HttpClient c(port());
  ASSERT_TRUE(
      c.WriteRaw("GET /hello HTTP/1.1\r\nHost: x\r\n\r\nPOST /hello HTTP/1.1\r\nHost: x\r\n"
                 "Content-Length: 2\r\n\r\nhi"));
  EXPECT_EQ(c.ReadReply().body, "hello ");
  EXPECT_EQ(c.ReadReply().body, "hello hi");
}

TEST_F(ServerTest, SlowAndIdleClientsDoNotBlockOthers) {
  std::vector<std::unique_ptr<HttpClient>> idle;
  for (int i = 0; i < 100; ++i) {
    idle.push_back(std::make_unique<HttpClient>(port()));
    // Each of the 100 connections sends part of a request line and then stops.
    idle.back()->WriteRaw("GET /hel");  // never finishes its header
  }
  EXPECT_EQ(Fetch(port(), "GET", "/hello").status, 200);
  // The header time-out ends them.
  EXPECT_TRUE(idle.front()->ClosedByPeer(5000));
}

// Each framing that leaves the body's end in doubt is refused and the
// connection closed, so the request hidden in the body never runs.
TEST_F(ServerTest, AmbiguousBodyFramingIsRefusedAndTheConnectionClosed) {
  const std::string hidden = "GET /hello HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::string chunked_body = "5\r\nhello\r\n0\r\n\r\n";
  struct Case {
    std::string headers;
    std::string body;
    int status;  // 0: the request is served
  } cases[] = {
      {"Transfer-Encoding: chunked, identity\r\nContent-Length: 5\r\n", "abcde", 400},
      {"Transfer-Encoding: xchunked\r\nContent-Length: 5\r\n", "abcde", 400},
      {"Transfer-Encoding: identity\r\nContent-Length: 5\r\n", "abcde", 400},
      {"Transfer-Encoding: identity\r\n", "abcde", 400},
      {"Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", chunked_body, 400},
      {"Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", chunked_body, 400},
      {"Transfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n", chunked_body, 400},
      {"Transfer-Encoding: chunked, chunked\r\n", chunked_body, 400},
      {"Transfer-Encoding: gzip, chunked\r\n", chunked_body, 501},
      {"Transfer-Encoding: Chunked\r\n", chunked_body, 0},
      {"Transfer-Encoding: chunked\r\n", chunked_body, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.headers);
    HttpClient conn(port());
    // The hidden GET follows the body bytes. A server that framed the body differently would take
    // it as the next request.
    ASSERT_TRUE(conn.WriteRaw("POST /hello HTTP/1.1\r\nHost: x\r\n" + c.headers + "\r\n" + c.body + hidden));
    auto r = conn.ReadReply();
    if (c.status == 0) {
      EXPECT_EQ(r.status, 200);
      // The chunked body decodes to "hello", whatever the case of the word "chunked".
      EXPECT_EQ(r.body, "hello hello");
      continue;
    }
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.Header("Connection"), "close");
    EXPECT_TRUE(conn.ClosedByPeer());
    // Status 0 means no further reply could be read after the close.
    EXPECT_EQ(conn.ReadReply().status, 0) << "the hidden request was answered";
  }
}

// A chunked body's trailer and chunk extensions are limited; the trailer that
// used to end the process is refused like any other malformed body.
TEST_F(ServerTest, OversizedTrailersAndChunkExtensionsAreRefused) {
  struct Case {
    std::string label, target, chunks;
    int status;
  } cases[] = {
      // A route that does not exist is answered before its body is read.
      {"the crash", "/nope", "5\r\nhello\r\n0\r\nX-T: " + std::string(65534, 'a') + "\r\n\r\n", 404},
      {"the crash on a route that reads its body", "/hello",
       "5\r\nhello\r\n0\r\nX-T: " + std::string(65534, 'a') + "\r\n\r\n", 400},
      {"trailer above its limit", "/hello", "5\r\nhello\r\n0\r\nX-T: " + std::string(9000, 'a') + "\r\n\r\n",
       400},
      {"many small trailer fields", "/hello",
       "5\r\nhello\r\n0\r\n" +
           [] {
             std::string t;
             for (int i = 0; i < 800; ++i) t += "X-" + std::to_string(i) + ": abcdefghij\r\n";
             return t;
           }() +
           "\r\n",
       400},
      {"long chunk extension", "/hello", "5;ext=" + std::string(2000, 'e') + "\r\nhello\r\n0\r\n\r\n", 400},
      {"endless chunk-size line", "/hello", "5" + std::string(100000, '0'), 400},
      {"small trailer", "/hello", "5\r\nhello\r\n0\r\nX-T: fine\r\n\r\n", 200},
      {"small extension", "/hello", "5;a=b\r\nhello\r\n0\r\n\r\n", 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    HttpClient conn(port());
    ASSERT_TRUE(
        conn.WriteRaw("POST " + c.target + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"));
    conn.WriteRaw(c.chunks);
    // On /nope the 404 comes from the header, before the trailer is read. On /hello the body is
    // read, and an over-limit trailer, extension or size line gives 400.
    auto r = conn.ReadReply();
    EXPECT_EQ(r.status, c.status);
    if (c.status == 200) {
      EXPECT_EQ(r.body, "hello hello");
    } else {
      EXPECT_TRUE(conn.ClosedByPeer());
    }
  }
  // The same on a route that streams its body: the handler sees a failed read.
  HttpClient streamed(port());
  ASSERT_TRUE(
      streamed.WriteRaw("POST /upload HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                        "5\r\nhello\r\n0\r\nX-T: " +
                        std::string(65534, 'a') + "\r\n\r\n"));
  // On the streaming route the handler's read fails, and the connection is closed whatever it
  // answers.
  streamed.ReadReply();
  EXPECT_TRUE(streamed.ClosedByPeer());
  EXPECT_EQ(Fetch(port(), "GET", "/hello").status, 200);
}

TEST_F(ServerTest, AHandlerThatThrowsGets500AndTheServerGoesOn) {
  auto throws = Fetch(port(), "GET", "/throw");
  EXPECT_EQ(throws.status, 500);
  EXPECT_EQ(throws.body, "500 Internal Server Error\n");
  // A no_worker route that throws gets a 500 as well.
  EXPECT_EQ(Fetch(port(), "GET", "/throw-quick").status, 500);
  // Part of the reply has gone: the connection is closed, the reply cut short.
  HttpClient late(port());
  auto cut = late.Send("GET", "/throw-late");
  // The 200 status went out with the first pieces, so the client sees 200 and a short body.
  EXPECT_EQ(cut.status, 200);
  EXPECT_LT(cut.body.size(), 200000u);
  EXPECT_TRUE(late.ClosedByPeer());
  EXPECT_EQ(Fetch(port(), "GET", "/hello").status, 200);
  std::lock_guard lock(log_mu_);
  // The log line names the method, the path and the exception's message.
  EXPECT_NE(log_.find("GET /throw failed: boom"), std::string::npos) << log_;
}

// Reads a streamed body to its end; answers how much came, or the read error.
void CountBody(Request& req, ResponseWriter& w) {
  size_t total = 0;
  char buf[4096];
  for (;;) {
    auto [n, err] = req.body_reader->Read(buf, sizeof buf);
    // A failed read is answered with 400 and the read error's text; the end of the body is a read
    // of 0 bytes.
    if (!err.ok()) {
      w.WriteHeader(400);
      w.Write(err.message());
      return;
    }
    if (n == 0) break;
    total += n;
  }
  w.Write(std::to_string(total));
}

// Clients that send their body too slowly are cut off, whether the body is
// read whole or streamed to the handler; one that keeps up the pace is served.
TEST(ServerBodyRateTest, TricklingBodiesAreCutOff) {
  Router router;
  router.Handle("/whole", {"POST"},
                [](Request& req, ResponseWriter& w) { w.Write(std::to_string(req.body.size())); });
  router.Handle("/stream", {"POST"}, CountBody, RouteOptions{.stream_body = true});
  ServerOptions o;
  // For one second after the header no rate is enforced. The steady client's 3000 bytes every 100
  // ms is 30 times the slow one's pace.
  o.body_grace = std::chrono::seconds(1);
  o.min_body_rate = 2000;
  InProcessServer server(router, o);
  for (std::string target : {"/whole", "/stream"}) {
    SCOPED_TRACE(target);
    HttpClient slow(server.port());
    ASSERT_TRUE(slow.WriteRaw("POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n"));
    // 100 bytes every 100 ms: well under the minimum rate.
    bool cut = false;
    for (int i = 0; i < 100 && !cut; ++i) {
      // A failed write, or a close seen within the wait, both count as being cut off.
      cut = !slow.WriteRaw(std::string(100, 'a')) || slow.ClosedByPeer(100);
    }
    EXPECT_TRUE(cut) << "still connected after 10 s";

    HttpClient steady(server.port());
    ASSERT_TRUE(steady.WriteRaw("POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: 30000\r\n\r\n"));
    for (int i = 0; i < 10; ++i) {
      ASSERT_TRUE(steady.WriteRaw(std::string(3000, 'b')));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(steady.ReadReply().body, "30000");
  }
}

// Router misses and routes marked no_worker are answered while every worker
// is held by a request that waits for its body.
TEST(ServerNoWorkerTest, QuickRoutesAnswerWhenEveryWorkerIsBusy) {
  Router router;
  router.Handle("/stream", {"POST"}, CountBody, RouteOptions{.stream_body = true});
  router.Handle(
      "/quick", {"GET"}, [](Request&, ResponseWriter& w) { w.Write(std::string(200000, 'q')); },
      RouteOptions{.no_worker = true});
  router.Handle("/slow", {"GET"}, [](Request&, ResponseWriter& w) { w.Write("slow"); });
  ServerOptions o;
  // Only two workers, so two stream holders are enough to occupy them all.
  o.workers = 2;
  InProcessServer server(router, o);
  std::vector<std::unique_ptr<HttpClient>> holders;
  for (int i = 0; i < 4; ++i) {
    holders.push_back(std::make_unique<HttpClient>(server.port()));
    // Each holder sends 3 of the 1000 bytes it declares and then waits.
    holders.back()->WriteRaw("POST /stream HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\nabc");
  }
  // The quick route and the 404 are both answered while the workers are held.
  auto quick = Fetch(server.port(), "GET", "/quick");
  EXPECT_EQ(quick.status, 200);
  EXPECT_EQ(quick.body.size(), 200000u);
  EXPECT_EQ(Fetch(server.port(), "GET", "/missing").status, 404);
  // A worker route waits its turn and is served once the holders finish.
  HttpClient waiting(server.port());
  ASSERT_TRUE(waiting.WriteRaw("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n"));
  // Which holders got the two workers depends on how the I/O threads took the
  // connections, so every body is finished before any reply is awaited.
  for (auto& h : holders) h->WriteRaw(std::string(997, 'z'));
  for (auto& h : holders) EXPECT_EQ(h->ReadReply().body, "1000");
  EXPECT_EQ(waiting.ReadReply().body, "slow");
}

// A graceful stop: new connections are refused and idle ones closed at once,
// the request in flight finishes and is answered, then Run returns.
TEST(ServerShutdownTest, RequestsInFlightFinishAndNothingNewIsTaken) {
  Router router;
  router.Handle("/stream", {"POST"}, CountBody, RouteOptions{.stream_body = true});
  Server server(router);
  ASSERT_TRUE(server.Listen("0").ok());
  int port = server.port();
  std::atomic<bool> returned{false};
  std::thread runner([&] {
    server.Run();
    returned = true;
  });
  HttpClient idle(port);
  // After its reply, this connection sits idle and kept alive.
  ASSERT_EQ(idle.Send("POST", "/stream", {}, "12").body, "2");
  HttpClient busy(port);
  ASSERT_TRUE(busy.WriteRaw("POST /stream HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nhello"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Shutdown is called while busy's handler still waits for 5 more body bytes.
  server.Shutdown();
  EXPECT_TRUE(idle.ClosedByPeer());
  // A new connection is refused once Shutdown has begun.
  EXPECT_FALSE(HttpClient(port).connected());
  EXPECT_FALSE(returned);
  ASSERT_TRUE(busy.WriteRaw("world"));
  auto r = busy.ReadReply();
  EXPECT_EQ(r.body, "10");
  // The reply in flight is sent, and tells the client the connection will close.
  EXPECT_EQ(r.Header("Connection"), "close");
  runner.join();
  // No request had to be cut short.
  EXPECT_EQ(server.cut_short(), 0);
  EXPECT_TRUE(server.workers_idle());
}

// A request that does not finish in time is cancelled and its connection
// closed; Run still returns.
TEST(ServerShutdownTest, RequestsStillRunningAtTheTimeOutAreCutShort) {
  Router router;
  std::atomic<bool> cancelled{false};
  router.Handle("/wait", {"GET"}, [&](Request& req, ResponseWriter& w) {
    for (int i = 0; i < 3000 && !req.context().Done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    cancelled = req.context().Done();
    w.Write("late");
  });
  ServerOptions o;
  // The handler waits up to 30 s (3000 × 10 ms), far past this 1 s timeout.
  o.shutdown_timeout = std::chrono::seconds(1);
  Server server(router, o);
  ASSERT_TRUE(server.Listen("0").ok());
  std::thread runner([&] { server.Run(); });
  HttpClient c(server.port());
  ASSERT_TRUE(c.WriteRaw("GET /wait HTTP/1.1\r\nHost: x\r\n\r\n"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  server.Shutdown();
  runner.join();
  EXPECT_TRUE(cancelled);
  // One request was cut short, and the client got no reply at all.
  EXPECT_EQ(server.cut_short(), 1);
  EXPECT_EQ(c.ReadReply().status, 0);
}

TEST(ServerListenTest, ListensOnOneAddressWhenGivenOne) {
  Router router;
  router.Handle("/hello", {"GET"}, [](Request&, ResponseWriter& w) { w.Write("hi"); });
  Server loopback(router);
  ASSERT_TRUE(loopback.Listen("127.0.0.1", "0").ok());
  std::thread runner([&] { loopback.Run(); });
  EXPECT_EQ(Fetch(loopback.port(), "GET", "/hello").body, "hi");
  loopback.Stop();
  runner.join();

  Server name(router);
  // A host name is refused; only an IP address is accepted.
  EXPECT_EQ(name.Listen("localhost", "8080").message(), "listen tcp: address localhost: not an IP address");
  Server foreign(router);
  // TEST-NET-1: an address no interface of this machine has.
  EXPECT_EQ(foreign.Listen("192.0.2.1", "0").message(),
            "listen tcp 192.0.2.1:0: bind: cannot assign requested address");
}

TEST(ServerListenTest, ReportsUnusablePorts) {
  Router r;
  Server a(r);
  ASSERT_TRUE(a.Listen("0").ok());
  Server b(r);
  // A second server on a port that is already bound reports bind's error with the port it tried.
  EXPECT_EQ(b.Listen(std::to_string(a.port())).message(),
            "listen tcp :" + std::to_string(a.port()) + ": bind: address already in use");
  Server c(r);
  // A service name such as "http" is not looked up; it is reported as an unknown port.
  EXPECT_EQ(c.Listen("http").message(), "listen tcp: lookup tcp/http: unknown port");
}

}  // namespace
}  // namespace kez::http
