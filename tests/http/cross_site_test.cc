/*
 * Checks the cross-site guard at three levels: FromAnotherOrigin, which judges a request's headers
 * alone; RefuseCrossSite, which weighs that judgement against the method and the kind of route;
 * and the Router, which must answer 403 before a guarded handler runs. MakeRequest fixes the path,
 * so within a table only the method and the headers vary. The tables set the order of evidence: a
 * known Sec-Fetch-Site value decides, otherwise Origin is compared with Host, and a request with
 * neither, as scripts send, is not treated as coming from elsewhere.
 */
#include "http/cross_site.h"

#include <gtest/gtest.h>

#include "http/router.h"
#include "support/recording_writer.h"

namespace kez::http {
namespace {

using testing::RecordingWriter;

using Fields = std::vector<std::pair<std::string, std::string>>;

// Adds the headers in the given order, and every request gets the path /x; callers that route the
// request set the path themselves.
Request MakeRequest(std::string method, const Fields& headers) {
  Request req;
  req.method = std::move(method);
  req.path = "/x";
  for (const auto& [k, v] : headers) req.headers.Add(k, v);
  return req;
}

// Sec-Fetch-Site is read without regard to case: same-origin and none pass, cross-site and
// same-site count as foreign, and any other value defers to Origin. Origin matches when its host
// equals Host's without regard to case and the ports agree, with an omitted port taken as the
// scheme's default (80, 443). An Origin that is null, empty, has a path or another scheme, or
// comes with no Host or a bad Host port counts as foreign.
TEST(CrossSiteTest, WhereARequestComesFrom) {
  struct Case {
    std::string label;
    Fields headers;
    bool another_site;
  } cases[] = {
      {"no browser headers (curl, scripts)", {{"Host", "kez.example:8080"}}, false},
      {"no headers at all", {}, false},
      {"fetch metadata: cross-site", {{"Sec-Fetch-Site", "cross-site"}}, true},
      {"fetch metadata in capitals", {{"Sec-Fetch-Site", "Cross-Site"}}, true},
      {"fetch metadata: same-origin", {{"Sec-Fetch-Site", "same-origin"}}, false},
      // Another port or subdomain of this host may be another party's page.
      {"fetch metadata: same-site", {{"Sec-Fetch-Site", "same-site"}}, true},
      {"fetch metadata: typed into the address bar", {{"Sec-Fetch-Site", "none"}}, false},
      {"fetch metadata wins over a foreign Origin",
       {{"Sec-Fetch-Site", "same-origin"}, {"Origin", "http://evil.example"}, {"Host", "kez.example"}},
       false},
      {"fetch metadata wins over a matching Origin",
       {{"Sec-Fetch-Site", "cross-site"}, {"Origin", "http://kez.example"}, {"Host", "kez.example"}},
       true},
      {"unknown fetch metadata falls back to Origin",
       {{"Sec-Fetch-Site", "elsewhere"}, {"Origin", "http://evil.example"}, {"Host", "kez.example"}},
       true},
      {"unknown fetch metadata, no Origin", {{"Sec-Fetch-Site", "elsewhere"}}, false},
      {"Origin is this host", {{"Origin", "http://kez.example:8080"}, {"Host", "kez.example:8080"}}, false},
      {"Origin host in other case",
       {{"Origin", "http://KEZ.example:8080"}, {"Host", "kez.EXAMPLE:8080"}},
       false},
      {"Origin over https behind a proxy",
       {{"Origin", "https://kez.example"}, {"Host", "kez.example"}},
       false},
      {"Origin default port spelled out",
       {{"Origin", "http://kez.example"}, {"Host", "kez.example:80"}},
       false},
      {"Origin default https port spelled out",
       {{"Origin", "https://kez.example:443"}, {"Host", "kez.example"}},
       false},
      {"Origin IPv6 literal", {{"Origin", "http://[::1]:8080"}, {"Host", "[::1]:8080"}}, false},
      {"Origin of another host", {{"Origin", "http://evil.example"}, {"Host", "kez.example"}}, true},
      {"Origin of another port", {{"Origin", "http://127.0.0.1:9000"}, {"Host", "127.0.0.1:8080"}}, true},
      {"Origin without port, Host with another",
       {{"Origin", "http://kez.example"}, {"Host", "kez.example:8080"}},
       true},
      {"localhost and 127.0.0.1 are different origins",
       {{"Origin", "http://localhost:8080"}, {"Host", "127.0.0.1:8080"}},
       true},
      {"host that merely starts alike",
       {{"Origin", "http://kez.example.evil"}, {"Host", "kez.example"}},
       true},
      {"opaque origin", {{"Origin", "null"}, {"Host", "kez.example"}}, true},
      {"Origin of another scheme", {{"Origin", "file://kez.example"}, {"Host", "kez.example"}}, true},
      {"Origin but no Host", {{"Origin", "http://kez.example"}}, true},
      {"Origin with a path", {{"Origin", "http://kez.example/x"}, {"Host", "kez.example"}}, true},
      {"Host with a bad port", {{"Origin", "http://kez.example"}, {"Host", "kez.example:x"}}, true},
      {"empty Origin", {{"Origin", ""}, {"Host", "kez.example"}}, true},
  };
  // FromAnotherOrigin is given only the headers, so the POST method here has no effect on the
  // result.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(FromAnotherOrigin(MakeRequest("POST", c.headers).headers), c.another_site);
  }
}

// Without a flag on the route, only GET, HEAD and OPTIONS from another site pass; every other
// method is refused, including an unknown one such as PURGE. When the route says GET changes
// state, each way another site can cause a GET is refused, whether an image, a frame, a fetch or a
// followed link.
TEST(CrossSiteTest, WhatIsRefused) {
  const Fields kCrossSite{{"Sec-Fetch-Site", "cross-site"}};
  // These header sets are the ones a browser sends for an embedded image, a framed page and a
  // top-level link; kSameOrigin is a script call made from the server's own page.
  const Fields kImage{
      {"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "no-cors"}, {"Sec-Fetch-Dest", "image"}};
  const Fields kFrame{
      {"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "iframe"}};
  const Fields kLinkFollowed{
      {"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "document"}};
  const Fields kSameOrigin{{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Mode", "cors"}};
  struct Case {
    std::string label, method;
    bool get_changes_state;
    Fields headers;
    bool refused;
  } cases[] = {
      {"form post from another site", "POST", false, kCrossSite, true},
      {"put from another site", "PUT", false, kCrossSite, true},
      {"patch from another site", "PATCH", false, kCrossSite, true},
      {"delete from another site", "DELETE", false, kCrossSite, true},
      {"a method of its own from another site", "PURGE", false, kCrossSite, true},
      {"top-level form post from another site", "POST", false, kLinkFollowed, true},
      {"post from this site", "POST", false, kSameOrigin, false},
      {"post without browser headers", "POST", false, {}, false},
      {"reading from another site", "GET", false, kImage, false},
      {"head from another site", "HEAD", false, kCrossSite, false},
      {"options from another site", "OPTIONS", false, kCrossSite, false},
      {"writing GET as another site's image", "GET", true, kImage, true},
      {"writing GET in another site's frame", "GET", true, kFrame, true},
      {"writing GET fetched by another site", "GET", true, kCrossSite, true},
      {"writing GET as a link followed from another site", "GET", true, kLinkFollowed, true},
      {"writing GET from this site", "GET", true, kSameOrigin, false},
      {"writing GET without browser headers", "GET", true, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(RefuseCrossSite(MakeRequest(c.method, c.headers), c.get_changes_state), c.refused);
  }
}

// Who may send what to each kind of route. "Own" is this server's origin
// (Host kez.example:8080); "port" is the same host on another port, which a
// browser calls same-site.
TEST(CrossSiteTest, MethodSiteOriginAndRouteKind) {
  // kReads routes never change state; kWrites change state only on methods other than GET;
  // kWritesOnGet are form routes whose GET writes; kRemakesOnGet is a GET that only rebuilds
  // output from stored data.
  enum Kind { kReads, kWrites, kWritesOnGet, kRemakesOnGet };
  constexpr const char* kOwn = "http://kez.example:8080";
  // Sec-Fetch-Site calls this origin same-site, yet writes from it are refused like those from any
  // foreign page; with no Sec-Fetch-Site, its port 9090 differs from Host's 8080.
  constexpr const char* kPort = "http://kez.example:9090";
  constexpr const char* kOther = "https://evil.example";
  // A GET to a kWrites route passes even from evil.example, while HEAD to a kWritesOnGet route is
  // refused like GET.
  struct Case {
    std::string method;
    const char* site;    // Sec-Fetch-Site; nullptr when not sent
    const char* origin;  // nullptr when not sent
    Kind kind;
    bool link;  // a top-level navigation (Sec-Fetch-Mode navigate, Dest document)
    bool refused;
  } cases[] = {
      // Reading routes answer everyone.
      {"GET", "cross-site", kOther, kReads, false, false},
      {"GET", "same-site", kPort, kReads, false, false},
      {"GET", nullptr, kOther, kReads, false, false},
      // Routes that write on POST, PUT, DELETE.
      {"POST", "same-origin", kOwn, kWrites, false, false},
      {"POST", nullptr, nullptr, kWrites, false, false},
      {"POST", nullptr, kOwn, kWrites, false, false},
      {"POST", "none", nullptr, kWrites, false, false},
      {"POST", "cross-site", kOther, kWrites, false, true},
      {"POST", "same-site", kPort, kWrites, false, true},
      {"POST", "same-site", kPort, kWrites, true, true},
      {"PUT", "same-site", kPort, kWrites, false, true},
      {"DELETE", "same-site", nullptr, kWrites, false, true},
      {"POST", nullptr, kPort, kWrites, false, true},
      {"POST", nullptr, kOther, kWrites, false, true},
      {"DELETE", nullptr, kOther, kWrites, false, true},
      {"GET", "cross-site", kOther, kWrites, false, false},
      // The form routes, which write on GET as on POST.
      {"GET", "same-origin", nullptr, kWritesOnGet, false, false},
      {"GET", nullptr, nullptr, kWritesOnGet, false, false},
      {"GET", "none", nullptr, kWritesOnGet, true, false},
      {"GET", "cross-site", nullptr, kWritesOnGet, false, true},
      {"GET", "cross-site", nullptr, kWritesOnGet, true, true},
      {"GET", "same-site", nullptr, kWritesOnGet, false, true},
      {"GET", "same-site", nullptr, kWritesOnGet, true, true},
      {"GET", nullptr, kPort, kWritesOnGet, false, true},
      {"POST", "same-site", kPort, kWritesOnGet, false, true},
      {"POST", "same-origin", kOwn, kWritesOnGet, false, false},
      {"HEAD", "cross-site", nullptr, kWritesOnGet, false, true},
      // A GET that only remakes a file from stored data (the PDF): a link
      // followed from elsewhere opens it, nothing else from elsewhere does.
      {"GET", "cross-site", nullptr, kRemakesOnGet, true, false},
      {"GET", "same-site", nullptr, kRemakesOnGet, true, false},
      {"GET", "cross-site", nullptr, kRemakesOnGet, false, true},
      {"GET", "same-site", nullptr, kRemakesOnGet, false, true},
      {"GET", "same-origin", nullptr, kRemakesOnGet, false, false},
      {"GET", nullptr, nullptr, kRemakesOnGet, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " site=" + (c.site ? c.site : "-") + " origin=" + (c.origin ? c.origin : "-") +
                 " kind=" + std::to_string(c.kind) + (c.link ? " link" : ""));
    // Host is always this server's, so each Origin is judged against kez.example:8080.
    Fields headers{{"Host", "kez.example:8080"}};
    if (c.site) headers.emplace_back("Sec-Fetch-Site", c.site);
    if (c.origin) headers.emplace_back("Origin", c.origin);
    if (c.link) {
      headers.emplace_back("Sec-Fetch-Mode", "navigate");
      headers.emplace_back("Sec-Fetch-Dest", "document");
    }
    // Both GET-writing kinds set get_changes_state, and only kRemakesOnGet sets the third
    // argument, so a link followed from elsewhere opens the PDF while an image or fetch of it from
    // elsewhere is refused.
    bool get_changes_state = c.kind == kWritesOnGet || c.kind == kRemakesOnGet;
    EXPECT_EQ(RefuseCrossSite(MakeRequest(c.method, headers), get_changes_state, c.kind == kRemakesOnGet),
              c.refused);
  }
}

// The options passed to Handle mark the PDF route as changing state on GET, so Serve refuses both
// routes for a foreign Origin without calling either handler.
TEST(CrossSiteTest, TheRouterRefusesBeforeTheHandlerRuns) {
  bool ran = false;
  Router r;
  r.Handle("/items", {"POST"}, [&](Request&, ResponseWriter& w) {
    ran = true;
    w.Write("created");
  });
  r.Handle("/pdf/{id}", {"GET"},
           [&](Request&, ResponseWriter& w) {
             ran = true;
             w.Write("written");
           },
           {.get_changes_state = true});

  for (const char* path : {"/items", "/pdf/3"}) {
    SCOPED_TRACE(path);
    // Each path uses the method its route accepts, with an Origin whose host differs from Host.
    Request req = MakeRequest(path == std::string("/items") ? "POST" : "GET",
                              {{"Origin", "http://evil.example"}, {"Host", "kez.example"}});
    // MakeRequest always sets /x, so the path is replaced here to reach the route.
    req.path = path;
    // Reset on each pass so that a handler run in one iteration cannot mask the other.
    ran = false;
    RecordingWriter w;
    r.Serve(req, w);
    EXPECT_FALSE(ran);
    EXPECT_EQ(w.status, 403);
    EXPECT_EQ(w.headers.Get("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(w.headers.Get("X-Content-Type-Options"), "nosniff");
    // The refusal is the router's own plain-text body, sent with nosniff.
    EXPECT_EQ(w.body, "Cross-site request refused\n");
  }

  // The same requests from the server's own pages go through.
  Request own = MakeRequest("POST", {{"Origin", "http://kez.example"}, {"Host", "kez.example"}});
  own.path = "/items";
  RecordingWriter w;
  r.Serve(own, w);
  // ran was left false by the loop, so true here shows that the /items handler ran for an Origin
  // matching Host.
  EXPECT_TRUE(ran);
  EXPECT_EQ(w.body, "created");
}

}  // namespace
}  // namespace kez::http
