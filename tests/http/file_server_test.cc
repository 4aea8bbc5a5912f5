/*
 * Exercises FileServer mounted at /static/ on a Router, served over a real port by an in-process
 * server, against a temporary tree that SetUp builds. The tree holds plain files, a directory with
 * an index, a name with HTML-special characters, a secret file outside the served directory, and
 * two symlinks pointing out of it. The tests check content types, byte ranges, conditional
 * requests, listings, redirects, and that nothing outside the directory is ever returned.
 */
#include "http/file_server.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "http/server_fixture.h"
#include "support/http_client.h"

namespace kez::http {
namespace {

using testing::Fetch;

class FileServerTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable NUL-terminated buffer
  // instead of the string's own data.
  void SetUp() override {
    std::string base = ::testing::TempDir() + "/kez-files-XXXXXX";
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back('\0');
    root_ = mkdtemp(buf.data());
    mkdir((root_ + "/static").c_str(), 0755);
    mkdir((root_ + "/static/css").c_str(), 0755);
    mkdir((root_ + "/static/docs").c_str(), 0755);
    Write("static/hello.txt", "0123456789");
    Write("static/css/site.css", "body{}");
    Write("static/docs/index.html", "<html>docs</html>");
    Write("static/a&b<c>.pdf", "%PDF-1.4");
    Write("secret.txt", "top secret");
    // leak.txt points at a file above the served directory and up points at the whole root, so
    // following either link would reach secret.txt.
    symlink((root_ + "/secret.txt").c_str(), (root_ + "/static/leak.txt").c_str());
    symlink(root_.c_str(), (root_ + "/static/up").c_str());
    router_.Mount("/static/", FileServer("/static/", root_ + "/static"));
    // The server starts only after the tree exists and the route is mounted.
    server_ = std::make_unique<InProcessServer>(router_);
  }
  // The temporary stream is closed at the end of the statement, so the text is flushed before any
  // fetch.
  void Write(const std::string& rel, const std::string& text) { std::ofstream(root_ + "/" + rel) << text; }
  int port() const { return server_->port(); }

  std::string root_;
  Router router_;
  std::unique_ptr<InProcessServer> server_;
};

// POST returns the file as GET does, and HEAD reports Content-Length 10 for the ten-byte file.
TEST_F(FileServerTest, ServesFilesWithTypeAndAnyMethod) {
  auto r = Fetch(port(), "GET", "/static/hello.txt");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "0123456789");
  EXPECT_EQ(r.Header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_FALSE(r.Header("Last-Modified").empty());
  EXPECT_EQ(Fetch(port(), "GET", "/static/css/site.css").Header("Content-Type"), "text/css; charset=utf-8");
  EXPECT_EQ(Fetch(port(), "POST", "/static/hello.txt").body, "0123456789");
  auto head = testing::HttpClient(port()).Send("HEAD", "/static/hello.txt");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.Header("Content-Length"), "10");
  EXPECT_EQ(Fetch(port(), "GET", "/static/missing.txt").status, 404);
}

TEST_F(FileServerTest, RangesAndConditionalRequests) {
  struct Case {
    std::string range;
    int status;
    std::string body, content_range;
  } cases[] = {
      {"bytes=2-4", 206, "234", "bytes 2-4/10"}, {"bytes=7-", 206, "789", "bytes 7-9/10"},
      {"bytes=-3", 206, "789", "bytes 7-9/10"},  {"bytes=5-100", 206, "56789", "bytes 5-9/10"},
      {"bytes=10-", 416, "", "bytes */10"},      {"bytes=abc", 200, "0123456789", ""},
  };
  for (const auto& c : cases) {
    auto r = Fetch(port(), "GET", "/static/hello.txt", {{"Range", c.range}});
    EXPECT_EQ(r.status, c.status) << c.range;
    if (c.status != 416) {
      EXPECT_EQ(r.body, c.body) << c.range;
    }
    EXPECT_EQ(r.Header("Content-Range"), c.content_range) << c.range;
  }
  // Sending back the server's own Last-Modified gives 304 with an empty body, while an older date
  // gives the full 200 reply.
  std::string modified = Fetch(port(), "GET", "/static/hello.txt").Header("Last-Modified");
  auto not_modified = Fetch(port(), "GET", "/static/hello.txt", {{"If-Modified-Since", modified}});
  EXPECT_EQ(not_modified.status, 304);
  EXPECT_EQ(not_modified.body, "");
  auto stale =
      Fetch(port(), "GET", "/static/hello.txt", {{"If-Modified-Since", "Mon, 01 Jan 2001 00:00:00 GMT"}});
  EXPECT_EQ(stale.status, 200);
}

// A directory with index.html serves that file; one without gets an HTML listing that links
// subdirectories with a trailing slash and escapes names; a directory path without its slash gets
// a 301 to a relative Location.
TEST_F(FileServerTest, DirectoriesGiveIndexOrListing) {
  EXPECT_EQ(Fetch(port(), "GET", "/static/docs/").body, "<html>docs</html>");
  auto listing = Fetch(port(), "GET", "/static/");
  EXPECT_EQ(listing.status, 200);
  EXPECT_EQ(listing.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(listing.body.find(R"(<a href="css/">css/</a>)"), std::string::npos) << listing.body;
  EXPECT_NE(listing.body.find("a&amp;b&lt;c&gt;.pdf"), std::string::npos) << "names are escaped";
  auto redirect = Fetch(port(), "GET", "/static/css");
  EXPECT_EQ(redirect.status, 301);
  EXPECT_EQ(redirect.Header("Location"), "css/");
}

// Both symlinks resolve to real files, yet each answers 404, and the secret text never appears.
TEST_F(FileServerTest, NothingOutsideTheDirectoryIsReachable) {
  for (const char* target : {"/static/leak.txt", "/static/up/secret.txt"}) {
    auto r = Fetch(port(), "GET", target);
    EXPECT_EQ(r.status, 404) << target;
    EXPECT_EQ(r.body.find("top secret"), std::string::npos) << target;
  }
  // Dot segments, plain or encoded, are cleaned before any file is looked at.
  for (const char* target :
       {"/static/../secret.txt", "/static/%2e%2e/secret.txt", "/static/..%2fsecret.txt"}) {
    auto r = Fetch(port(), "GET", target);
    // Only a status other than 200 and the absence of the secret are required, so cleaning may end
    // in a 404 or another error.
    EXPECT_NE(r.status, 200) << target;
    EXPECT_EQ(r.body.find("top secret"), std::string::npos) << target;
  }
}

}  // namespace
}  // namespace kez::http
