#include "http/server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "http/server_fixture.h"
#include "support/http_client.h"

namespace kez::http {
namespace {

using testing::Fetch;
using testing::HttpClient;

class ServerTest : public ::testing::Test {
 protected:
  ServerTest() {
    router_.Handle("/hello", {"GET", "POST"}, [](Request& req, ResponseWriter& w) {
      w.Write("hello " + req.body);
    });
    router_.Handle("/html", {"GET"}, [](Request&, ResponseWriter& w) { w.Write("<div>x</div>"); });
    router_.Handle("/big", {"GET"}, [](Request&, ResponseWriter& w) {
      for (int i = 0; i < 200; ++i) w.Write(std::string(1000, 'a' + i % 26));
    });
    router_.Handle("/empty", {"GET"}, [](Request&, ResponseWriter& w) { w.WriteHeader(204); });
    router_.Handle("/header", {"GET"}, [](Request&, ResponseWriter& w) {
      w.header().Set("X-Evil", "a\r\nSet-Cookie: x=1");
      w.Write("ok");
    });
    router_.Handle("/wait", {"GET"}, [this](Request& req, ResponseWriter& w) {
      int token = req.cancel->Subscribe([this] { cancelled_ = true; });
      for (int i = 0; i < 500 && !req.cancel->Cancelled(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      req.cancel->Unsubscribe(token);
      w.Write("done");
    });
    router_.Handle("/upload", {"POST"},
                   [](Request& req, ResponseWriter& w) {
                     size_t total = 0;
                     char buf[1000];
                     std::string err;
                     for (;;) {
                       long n = req.body_reader->Read(buf, sizeof buf, &err);
                       if (n <= 0) break;
                       total += static_cast<size_t>(n);
                     }
                     w.Write(std::to_string(total));
                   },
                   RouteOptions{.stream_body = true});
    server_ = std::make_unique<InProcessServer>(router_, Options());
  }
  static ServerOptions Options() {
    ServerOptions o;
    o.body_limit = 1024 * 1024;
    o.header_timeout = std::chrono::seconds(2);
    return o;
  }
  int port() const { return server_->port(); }

  Router router_;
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
  EXPECT_EQ(r.Header("Transfer-Encoding"), "chunked");
  EXPECT_EQ(c.Send("GET", "/hello").body, "hello ");
}

TEST_F(ServerTest, GuessesContentTypeAndSetsLengthAndDate) {
  auto text = Fetch(port(), "GET", "/hello");
  EXPECT_EQ(text.Header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(text.Header("Content-Length"), "6");
  EXPECT_FALSE(text.Header("Date").empty());
  EXPECT_EQ(Fetch(port(), "GET", "/html").Header("Content-Type"), "text/html; charset=utf-8");
  auto empty = Fetch(port(), "GET", "/empty");
  EXPECT_EQ(empty.status, 204);
  EXPECT_FALSE(empty.HasHeader("Content-Type"));
}

TEST_F(ServerTest, HeaderValuesCannotSplitTheReply) {
  auto r = Fetch(port(), "GET", "/header");
  EXPECT_EQ(r.status, 200);
  EXPECT_FALSE(r.HasHeader("Set-Cookie"));
}

TEST_F(ServerTest, MalformedRequestsGet400AndTheConnectionCloses) {
  for (std::string raw : {std::string("GARBAGE\r\n\r\n"), std::string("GET /hello HTTP/1.1\r\nHost x\r\n\r\n"),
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
  ASSERT_TRUE(big.WriteRaw("POST /hello HTTP/1.1\r\nHost: x\r\nContent-Length: 2097152\r\n\r\n"));
  EXPECT_EQ(big.ReadReply().status, 413);
  HttpClient chunks(port());
  ASSERT_TRUE(chunks.WriteRaw("POST /hello HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"));
  std::string chunk = "100000\r\n" + std::string(0x100000, 'c') + "\r\n";
  chunks.WriteRaw(chunk);
  chunks.WriteRaw(chunk);
  EXPECT_EQ(chunks.ReadReply().status, 413);
  auto h = Fetch(port(), "GET", "/hello", {{"X-Big", std::string(100 * 1024, 'y')}});
  EXPECT_EQ(h.status, 431);
}

TEST_F(ServerTest, StreamedBodiesHaveNoLimitAndHonourExpectContinue) {
  std::string body(3 * 1024 * 1024, 'z');
  auto r = Fetch(port(), "POST", "/upload", {}, body);
  EXPECT_EQ(r.body, std::to_string(body.size())) << r.status;

  HttpClient c(port());
  ASSERT_TRUE(c.WriteRaw("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n"));
  EXPECT_EQ(c.ReadReply().status, 100);
  ASSERT_TRUE(c.WriteRaw("abcde"));
  EXPECT_EQ(c.ReadReply().body, "5");

  HttpClient chunked(port());
  ASSERT_TRUE(chunked.WriteRaw("POST /upload HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                               "3\r\nabc\r\n4\r\ndefg\r\n0\r\n\r\n"));
  EXPECT_EQ(chunked.ReadReply().body, "7");
}

TEST_F(ServerTest, AClientThatGoesAwayCancelsItsRequest) {
  {
    HttpClient c(port());
    ASSERT_TRUE(c.WriteRaw("GET /wait HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (int i = 0; i < 200 && !cancelled_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(cancelled_);
  EXPECT_EQ(Fetch(port(), "GET", "/hello").status, 200);
}

TEST_F(ServerTest, PipelinedRequestsAreAnsweredInOrder) {
  HttpClient c(port());
  ASSERT_TRUE(c.WriteRaw("GET /hello HTTP/1.1\r\nHost: x\r\n\r\nPOST /hello HTTP/1.1\r\nHost: x\r\n"
                         "Content-Length: 2\r\n\r\nhi"));
  EXPECT_EQ(c.ReadReply().body, "hello ");
  EXPECT_EQ(c.ReadReply().body, "hello hi");
}

TEST_F(ServerTest, SlowAndIdleClientsDoNotBlockOthers) {
  std::vector<std::unique_ptr<HttpClient>> idle;
  for (int i = 0; i < 100; ++i) {
    idle.push_back(std::make_unique<HttpClient>(port()));
    idle.back()->WriteRaw("GET /hel");  // never finishes its header
  }
  EXPECT_EQ(Fetch(port(), "GET", "/hello").status, 200);
  // The header time-out ends them.
  EXPECT_TRUE(idle.front()->ClosedByPeer(5000));
}

TEST(ServerListenTest, ReportsUnusablePorts) {
  Router r;
  Server a(r);
  ASSERT_EQ(a.Listen("0"), "");
  Server b(r);
  EXPECT_EQ(b.Listen(std::to_string(a.port())),
            "listen tcp :" + std::to_string(a.port()) + ": bind: address already in use");
  Server c(r);
  EXPECT_EQ(c.Listen("http"), "listen tcp: lookup tcp/http: unknown port");
}

}  // namespace
}  // namespace kez::http
