// The server's own route table: precedence, methods and the router's replies.
#include <gtest/gtest.h>

#include "support/live_server.h"

namespace kez {
namespace {

using testing::LiveServerTest;

using RouteTableTest = LiveServerTest;

// Each case gives a method, a target, the expected status and the exact body. Unknown methods on
// known paths give 405 with no body, and a trailing slash is a 404, not a redirect.
TEST_F(RouteTableTest, RequestsReachTheirOperations) {
  struct Case {
    std::string method, target;
    int status;
    std::string body;
  } cases[] = {
      // Only GET has a literal search route: PUT treats "search" as an id.
      {"PUT", "/customers/search", 400, "Invalid customer ID\n"},
      {"GET", "/api/v1/customers/abc", 400, "Invalid customer ID\n"},
      {"GET", "/api/v1/customers/search", 400, "Search query required\n"},
      {"GET", "/api/v1/enquiries/search", 200, "[]\n"},
      {"DELETE", "/customers/7", 204, ""},
      {"DELETE", "/api/v1/customers/7", 204, ""},
      {"PATCH", "/api/v1/customers", 405, ""},
      {"HEAD", "/api/v1/customers", 405, ""},
      {"OPTIONS", "/api/v1/health", 405, ""},
      {"GET", "/api/v1/customers/", 404, "404 page not found\n"},
      {"GET", "/api/v1/nothing-here", 404, "404 page not found\n"},
      {"GET", "/api/v1/health", 200, R"({"status":"ok"})"},
  };
  for (const auto& c : cases) {
    auto r = Call(c.method, c.target);
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.target;
    EXPECT_EQ(r.body, c.body) << c.method << " " << c.target;
  }
  // Doubled slashes are answered with a 301 to the cleaned path, and the query string is kept.
  auto moved = Call("GET", "//api/v1//customers?limit=1");
  EXPECT_EQ(moved.status, 301);
  EXPECT_EQ(moved.Header("Location"), "/api/v1/customers?limit=1");
}

TEST_F(RouteTableTest, FileMountsServeAnyMethod) {
  // File mounts answer POST as well as GET.
  auto css = Call("POST", "/static/vendor/bulma.min.css");
  EXPECT_EQ(css.status, 200);
  EXPECT_EQ(css.Header("Content-Type"), "text/css; charset=utf-8");
  // The mount root with a trailing slash still gives a 200 HTML reply.
  auto pdfs = Call("GET", "/pdf/");
  EXPECT_EQ(pdfs.status, 200);
  EXPECT_EQ(pdfs.Header("Content-Type"), "text/html; charset=utf-8");
}

}  // namespace
}  // namespace kez
