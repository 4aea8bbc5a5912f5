// Requests meant to harm the server, sent to the real binary: it answers
// them, stays up, and keeps answering everyone else.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "support/http_client.h"
#include "support/live_server.h"

namespace kez {
namespace {

using testing::HttpClient;

class HostileTrafficTest : public testing::LiveServerTest {};

TEST_F(HostileTrafficTest, AnOversizedChunkedTrailerIsRefusedAndTheServerStaysUp) {
  // On a route that reads its body; a route that does not exist answers 404
  // before reading any of it.
  for (auto [target, status] : {std::pair{"/customers", 400}, std::pair{"/nope", 404}}) {
    HttpClient c(server_->port());
    ASSERT_TRUE(c.WriteRaw("POST " + std::string(target) +
                           " HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n"
                           "5\r\nhello\r\n0\r\nX-T: " +
                           std::string(65534, 'a') + "\r\n\r\n"));
    EXPECT_EQ(c.ReadReply().status, status) << target;
    EXPECT_TRUE(c.ClosedByPeer()) << target;
  }
  EXPECT_EQ(server_->WaitExit(100), -1) << server_->Log();
  EXPECT_EQ(Call("GET", "/api/v1/health").status, 200);
}

// More slow uploads than there are workers: each holds one, yet the health
// check and static files answer, as they need no worker.
TEST_F(HostileTrafficTest, TricklingUploadsDoNotSilenceTheHealthCheck) {
  constexpr int kUploads = 40;
  std::vector<std::unique_ptr<HttpClient>> uploads;
  for (int i = 0; i < kUploads; ++i) {
    uploads.push_back(std::make_unique<HttpClient>(server_->port()));
    ASSERT_TRUE(uploads.back()->WriteRaw(
        "POST /attachments/add HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=b\r\n"
        "Content-Length: 1000000\r\n\r\n--b\r\nContent-Disposition: form-data; name=\"file\"; "
        "filename=\"slow.txt\"\r\n\r\n"));
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      for (auto& u : uploads) u->WriteRaw("x");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let them reach the workers

  auto start = std::chrono::steady_clock::now();
  auto health = Call("GET", "/api/v1/health");
  auto css = Call("GET", "/static/css/site.css");
  auto took = std::chrono::steady_clock::now() - start;
  done = true;
  trickle.join();
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, R"({"status":"ok"})");
  EXPECT_EQ(css.status, 200);
  EXPECT_LT(took, std::chrono::seconds(5)) << "the answers waited for a worker";
}

// Uploads that keep above the minimum body rate may trickle for as long as
// they like; while they do, they hold no worker (their bodies are spooled
// on the I/O threads), so pages that need a worker and the database still
// answer. With the rate floor lowered, more uploads than the 32 workers
// trickle on through the whole test.
class TricklingUploadsTest : public testing::LiveServerTest {
 protected:
  void SetUp() override {
    server_env_["MIN_BODY_RATE"] = "1";
    LiveServerTest::SetUp();
  }
};

TEST_F(TricklingUploadsTest, TheyHoldNoWorkerSoPagesStillAnswer) {
  constexpr int kUploads = 40;
  std::vector<std::unique_ptr<HttpClient>> uploads;
  for (int i = 0; i < kUploads; ++i) {
    uploads.push_back(std::make_unique<HttpClient>(server_->port()));
    ASSERT_TRUE(uploads.back()->WriteRaw(
        "POST /attachments/add HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=b\r\n"
        "Content-Length: 1000000\r\n\r\n--b\r\nContent-Disposition: form-data; name=\"file\"; "
        "filename=\"slow.txt\"\r\n\r\n"));
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      for (auto& u : uploads) u->WriteRaw("x");
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  std::this_thread::sleep_for(std::chrono::seconds(1));  // every upload under way

  auto start = std::chrono::steady_clock::now();
  auto health = Call("GET", "/api/v1/health");
  auto page = Call("GET", "/customers");
  auto record = Call("GET", "/api/v1/customers");
  auto took = std::chrono::steady_clock::now() - start;
  done = true;
  trickle.join();
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<h1"), std::string::npos);
  EXPECT_EQ(record.status, 200);
  // Not a measure of speed: without a free worker these wait as long as the
  // uploads go on, which is the whole test and more.
  EXPECT_LT(took, std::chrono::seconds(20)) << "the page waited for a worker held by an upload";
}

}  // namespace
}  // namespace kez
