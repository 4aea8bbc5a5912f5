// How the real binary stops on SIGTERM or SIGINT: the request in flight
// finishes, nothing new is taken, the process exits 0; a request that runs
// past SHUTDOWN_TIMEOUT is cut short without leaving a file behind; a second
// signal stops at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/http_client.h"
#include "support/live_server.h"

namespace kez {
namespace {

namespace fs = std::filesystem;
using testing::HttpClient;

// Shared by UploadBody and UploadHead: the delimiters in the body must match the boundary named in
// the header, or the server cannot find the part.
constexpr char kBoundary[] = "stopTestBoundary";

// Builds a one-part multipart body: the part headers, `content` and the closing delimiter. Tests
// pass its full size to UploadHead and then split it by bytes.
std::string UploadBody(const std::string& content) {
  return std::string("--") + kBoundary +
         "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"report.txt\"\r\n"
         "Content-Type: text/plain\r\n\r\n" +
         content + "\r\n--" + kBoundary + "--\r\n";
}

// Only the request head, with Content-Length set to the full body size; the tests send the body
// after it in pieces, so the server keeps waiting for the rest.
std::string UploadHead(size_t length) {
  return "POST /api/v1/attachments HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=" +
         std::string(kBoundary) + "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

class StopTest : public testing::LiveServerTest {
 protected:
  // An empty value leaves SHUTDOWN_TIMEOUT unset, so the server uses its default; subclasses pass
  // "1" or "60". It is set here because server_env_ is read when SetUp starts the server.
  explicit StopTest(std::string shutdown_timeout = "") {
    if (!shutdown_timeout.empty()) server_env_["SHUTDOWN_TIMEOUT"] = shutdown_timeout;
  }
  void SetUp() override {
    // mkdtemp rewrites the X's in place, so `dir` holds the created path afterwards.
    char dir[] = "/tmp/kez-stop-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    server_workdir_ = dir;
    // Links templates and static from the source tree, so the server still finds them while it
    // runs in the temporary directory.
    for (const char* shared : {"templates", "static"}) {
      fs::create_directory_symlink(fs::path(KEZ_SOURCE_DIR) / shared, fs::path(dir) / shared);
    }
    fs::create_directories(Dir());
    // Called last so the server starts only once its working directory and upload directory exist.
    LiveServerTest::SetUp();
  }
  void TearDown() override {
    // Stops the server before removing the directory it works in.
    LiveServerTest::TearDown();
    fs::remove_all(server_workdir_);
  }
  fs::path Dir() const { return fs::path(server_workdir_) / "webroot/attachments_files"; }
  // Names of the files in the upload directory; the tests use only their count or whether there
  // are none.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Dir())) names.push_back(e.path().filename().string());
    return names;
  }
  // Connects until the server refuses (it stops accepting soon after the signal).
  bool RefusesNewConnections() {
    // Up to 100 tries 20 ms apart, about 2 s in all.
    for (int i = 0; i < 100; ++i) {
      if (!HttpClient(server_->port()).connected()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
};

TEST_F(StopTest, TheUploadInFlightFinishesThenTheServerExitsZero) {
  // 200000 bytes of content, sent in two halves so that the upload is still in flight when the
  // signal arrives.
  std::string body = UploadBody(std::string(200000, 'r'));
  HttpClient upload(server_->port());
  ASSERT_TRUE(upload.WriteRaw(UploadHead(body.size()) + body.substr(0, body.size() / 2)));
  HttpClient idle(server_->port());
  ASSERT_EQ(idle.Send("GET", "/api/v1/health").status, 200);
  // Gives the server time to read the first half before the signal.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  server_->Signal(SIGTERM);
  EXPECT_TRUE(idle.ClosedByPeer()) << "an idle connection stays open";
  EXPECT_TRUE(RefusesNewConnections());
  // The rest of the body is sent only after the signal; the server must still read it and answer
  // the upload.
  ASSERT_TRUE(upload.WriteRaw(body.substr(body.size() / 2)));
  auto reply = upload.ReadReply();
  EXPECT_EQ(reply.status, 201) << reply.body;
  EXPECT_EQ(reply.Header("Connection"), "close");

  EXPECT_EQ(server_->WaitExit(10000), 0) << server_->Log();
  std::string log = server_->Log();
  EXPECT_NE(log.find(" Server stopped\n"), std::string::npos) << log;
  // The stored size is the 200000 content bytes, not the length of the multipart body around them.
  EXPECT_EQ(db_->Scalar("SELECT size FROM attachments"), "200000");
  EXPECT_EQ(Files().size(), 1u);
}

class QuickStopTest : public StopTest {
 protected:
  QuickStopTest() : StopTest("1") {}
};

TEST_F(QuickStopTest, AnUploadStillRunningAtTheTimeOutIsCutShortAndLeavesNoFile) {
  // Big enough to go through a temporary file before it is stored.
  std::string body = UploadBody(std::string(40 << 20, 't'));
  HttpClient upload(server_->port());
  // Sends all but the last 1000 bytes, so the request can never finish and is still running when
  // the 1 s timeout ends.
  ASSERT_TRUE(upload.WriteRaw(UploadHead(body.size()) + body.substr(0, body.size() - 1000)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  server_->Signal(SIGTERM);
  EXPECT_EQ(server_->WaitExit(10000), 0) << server_->Log();
  EXPECT_NE(server_->Log().find("Server stopped: 1 request cut short after 1s"), std::string::npos)
      << server_->Log();
  // The failure message, which names a leftover file, is built only when the expectation fails, so
  // front() is never called on an empty list.
  EXPECT_TRUE(Files().empty()) << Files().front();
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM attachments"), "0");
}

class PatientStopTest : public StopTest {
 protected:
  PatientStopTest() : StopTest("60") {}
};

TEST_F(PatientStopTest, ASecondSignalStopsAtOnce) {
  HttpClient upload(server_->port());
  // Announces 1000 bytes but sends only the opening delimiter, so the request stays in flight
  // under the 60 s timeout.
  ASSERT_TRUE(upload.WriteRaw(UploadHead(1000) + "--" + kBoundary));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  server_->Signal(SIGTERM);
  // -1 means the server is still running after 500 ms, because the first signal waits for the
  // request.
  EXPECT_EQ(server_->WaitExit(500), -1) << "the request in flight was not waited for";
  server_->Signal(SIGINT);
  // A second signal ends the server with status 1, unlike the 0 of an orderly stop.
  EXPECT_EQ(server_->WaitExit(5000), 1);
  EXPECT_NE(server_->Log().find("Stopping at once on a second signal"), std::string::npos) << server_->Log();
}

}  // namespace
}  // namespace kez
