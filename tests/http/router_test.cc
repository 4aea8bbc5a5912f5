/*
 * Tests the router's dispatch against a table built in the fixture. Each handler writes its route
 * name followed by the path variables it received, so a reply body shows which route ran and what
 * it captured. Cases cover method matching with 405 for a known path, fallback from the API
 * subrouter to root routes, prefix mounts, the 404 text and headers, and 301 redirects for unclean
 * paths. PercentDecode is tested separately.
 */
#include "http/router.h"

#include <gtest/gtest.h>

#include "http/path.h"
#include "support/recording_writer.h"

namespace kez::http {
namespace {

using testing::RecordingWriter;

// A table shaped like the server's: literal routes before competing
// variables, an API subrouter, prefix mounts, and root routes that share
// paths with the API and differ by method.
class RouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A mount matches by prefix, so every method and every path under /static/ reaches it.
    r_.Mount("/static/", Named("static"));
    // Routes added through the subrouter are matched under /api/v1.
    Router& api = r_.Subrouter("/api/v1");
    api.Handle("/customers", {"GET"}, Named("api.customers.list"));
    api.Handle("/customers", {"POST"}, Named("api.customers.create"));
    api.Handle("/customers/search", {"GET"}, Named("api.customers.search"));
    // The literal /customers/search route comes first, so GET /api/v1/customers/search reaches
    // search, and {id} takes other segment values.
    api.Handle("/customers/{id}", {"GET"}, Named("api.customers.get"));
    api.Handle("/customers/{id}", {"PUT"}, Named("api.customers.update"));
    api.Handle("/countries/complete", {"GET"}, Named("api.countries.complete"));
    api.Handle("/countries/{id}", {"GET"}, Named("api.countries.get"));
    api.Handle("/health", {"GET"}, Named("health"));
    r_.Handle("/api/recent-activity", {"GET"}, Named("recent"));
    r_.Handle("/customers", {"GET"}, Named("page.customers"));
    r_.Handle("/customers/search", {"GET"}, Named("page.customers.search"));
    r_.Handle("/customers/{id}", {"GET"}, Named("page.customers.show"));
    // One route that serves two methods.
    r_.Handle("/addresses/add/{customerid}", {"GET", "POST"}, Named("addresses.add"));
    r_.Handle("/customers", {"POST"}, Named("customers.create"));
    r_.Handle("/customers/{id}", {"PUT"}, Named("customers.update"));
    r_.Handle("/customers/{id}", {"DELETE"}, Named("customers.delete"));
  }

  // Copies name into the handler and appends each path variable as " key=value", so the body shows
  // what was matched and captured.
  HandlerFunc Named(std::string name) {
    return [name](Request& req, ResponseWriter& w) {
      std::string out = name;
      for (const auto& [k, v] : req.vars) out += " " + k + "=" + v;
      w.Write(out);
    };
  }

  // Runs the router directly on a bare request, with no server, and records status, headers and
  // body.
  RecordingWriter Serve(const std::string& method, const std::string& path, const std::string& query = "") {
    Request req;
    req.method = method;
    req.path = path;
    req.raw_query = query;
    RecordingWriter w;
    r_.Serve(req, w);
    return w;
  }

  Router r_;
};

TEST_F(RouterTest, PicksTheOperationByPathAndMethod) {
  struct Case {
    std::string method, path;
    int status;
    std::string body;
  } cases[] = {
      {"GET", "/api/v1/customers/search", 200, "api.customers.search"},
      {"GET", "/api/v1/customers/42", 200, "api.customers.get id=42"},
      {"GET", "/api/v1/customers/abc", 200, "api.customers.get id=abc"},
      {"GET", "/api/v1/countries/complete", 200, "api.countries.complete"},
      {"PUT", "/customers/search", 200, "customers.update id=search"},
      {"POST", "/customers", 200, "customers.create"},
      {"DELETE", "/customers/7", 200, "customers.delete id=7"},
      {"POST", "/addresses/add/3", 200, "addresses.add customerid=3"},
      {"GET", "/api/v1/health", 200, "health"},
      // The API falls back to the root routes when none of its own matches.
      {"GET", "/api/recent-activity", 200, "recent"},
      // Prefix mounts take every method and every path below them.
      {"POST", "/static/x", 200, "static"},
      {"GET", "/static/css/site.css", 200, "static"},
      // Known path, unknown method: 405 with an empty body.
      {"PATCH", "/customers", 405, ""},
      {"HEAD", "/customers", 405, ""},
      {"OPTIONS", "/api/v1/health", 405, ""},
      // A trailing slash is part of the path.
      {"GET", "/customers/", 404, "404 page not found\n"},
      {"GET", "/api/v1/nothing-here", 404, "404 page not found\n"},
      {"GET", "/api/v1", 404, "404 page not found\n"},
      // Variables match one whole non-empty segment.
      {"GET", "/customers/1/2", 404, "404 page not found\n"},
      // Literal segments are case-sensitive.
      {"GET", "/Customers", 404, "404 page not found\n"},
  };
  // PUT /customers/search reaches the {id} route with id=search, because the literal search route
  // takes only GET.
  for (const auto& c : cases) {
    auto w = Serve(c.method, c.path);
    EXPECT_EQ(w.status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(w.body, c.body) << c.method << " " << c.path;
  }
}

TEST_F(RouterTest, NotFoundIsPlainText) {
  auto w = Serve("GET", "/nowhere");
  EXPECT_EQ(w.headers.Get("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(w.headers.Get("X-Content-Type-Options"), "nosniff");
}

TEST_F(RouterTest, UncleanPathsRedirectToTheCleanOne) {
  struct Case {
    std::string path, query, location;
  } cases[] = {
      {"//customers", "", "/customers"},
      {"/customers/./7", "", "/customers/7"},
      {"/api/v1/../../customers", "a=1&b=2", "/customers?a=1&b=2"},
      {"/customers//", "", "/customers/"},
      {"/../../etc/passwd", "", "/etc/passwd"},
      {"/static/a\r\nSet-Cookie: x/../b", "", "/static/b"},
      {"/a b//c", "", "/a%20b/c"},
  };
  for (const auto& c : cases) {
    auto w = Serve("GET", c.path, c.query);
    EXPECT_EQ(w.status, 301) << c.path;
    // The query is carried over unchanged, a space is escaped as %20, and ".." above the root
    // stops at the root. The segment holding CR LF is removed by the ".." after it, so it never
    // reaches Location.
    EXPECT_EQ(w.headers.Get("Location"), c.location) << c.path;
    // Redirects have an empty body.
    EXPECT_EQ(w.body, "") << c.path;
  }
}

TEST(PathTest, PercentDecodeRefusesBrokenEscapes) {
  // %2e and %2E both decode to '.'.
  EXPECT_EQ(PercentDecode("/a%20b%2e%2E").value(), "/a b..");
  // '+' is left as it is here, not turned into a space.
  EXPECT_EQ(PercentDecode("/a+b").value(), "/a+b");
  // A '%' without two hexadecimal digits after it gives an empty result.
  for (const char* bad : {"/%", "/%2", "/%zz", "/a%g0"}) EXPECT_FALSE(PercentDecode(bad)) << bad;
}

}  // namespace
}  // namespace kez::http
