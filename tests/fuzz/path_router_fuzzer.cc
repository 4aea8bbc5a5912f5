// Path decoding, cleaning and routing over any request path. The input is
// "METHOD path[?query]" as it follows the request line's first blank; the
// router is shaped like the server's: file mounts, an API subrouter with
// variables, and page routes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "http/path.h"
#include "http/router.h"

namespace {

using kez::http::Request;
using kez::http::ResponseWriter;
using kez::http::Router;

// Discards headers and bytes, so Dispatch can run handlers without a connection.
class NullWriter : public ResponseWriter {
 public:
  kez::http::Headers& header() override { return headers_; }
  void WriteHeader(int) override {}
  bool Write(std::string_view) override { return true; }

 private:
  kez::http::Headers headers_;
};

// Built once, on the first call, and never freed; every fuzz run shares this router.
const Router& Routes() {
  static const Router* router = [] {
    auto* r = new Router;
    // The one handler for all routes; it checks the variables the match filled in.
    auto ok = [](Request& req, ResponseWriter& w) {
      // Variables are whole, non-empty segments.
      for (const auto& [name, value] : req.vars) {
        FUZZ_CHECK(!value.empty() && value.find('/') == std::string::npos, "variable is one segment");
      }
      w.Write("ok");
    };
    r->Mount("/static/", ok);
    r->Mount("/pdf/", ok);
    Router& api = r->Subrouter("/api/v1");
    api.Handle("/customers", {"GET", "POST"}, ok);
    api.Handle("/customers/search", {"GET"}, ok);
    api.Handle("/customers/{id}", {"GET", "PUT", "DELETE"}, ok);
    api.Handle("/enquiries/{id}/status", {"PUT"}, ok);
    api.Handle("/addresses/customer/{customerID}", {"GET"}, ok);
    api.Handle("/attachments", {"POST"}, ok, {.stream_body = true});
    api.Handle("/line-items/document/{documentID}/table", {"GET"}, ok);
    api.Handle("/health", {"GET"}, ok);
    r->Handle("/", {"GET"}, ok);
    r->Handle("/customers/{id}/edit", {"GET"}, ok);
    r->Handle("/documents/{type}/{id}", {}, ok);
    return r;
  }();
  return *router;
}

// Letters, digits, unreserved and sub-delimiter characters, ':', '@', '/' and '%' for escapes.
bool IsCleanChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("-._~/!$&'()*+,;=:@%").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  // With no blank, the whole input is the target and the method is GET; "POST /a?b" gives method
  // POST, path "/a" and query "b".
  size_t blank = in.find(' ');
  std::string_view method = blank == std::string_view::npos ? "GET" : in.substr(0, blank);
  std::string_view target = blank == std::string_view::npos ? in : in.substr(blank + 1);
  size_t q = target.find('?');
  std::string_view raw_path = target.substr(0, q);
  std::string_view raw_query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);

  // A path that does not decode ends the run before any property is checked.
  auto decoded = kez::http::PercentDecode(raw_path);
  if (!decoded) return 0;
  const std::string& path = *decoded;

  // Escaping must use only URL characters and must decode back to exactly the decoded path.
  std::string escaped = kez::http::EscapePath(path);
  for (unsigned char c : escaped) FUZZ_CHECK(IsCleanChar(c), "escaped path holds only URL characters");
  auto round = kez::http::PercentDecode(escaped);
  FUZZ_CHECK(round && *round == path, "escaping decodes back to the path");

  // Cleaning gives an absolute path with no empty or dot segments, and cleaning it again changes
  // nothing.
  std::string clean = kez::http::CleanPath(path);
  FUZZ_CHECK(clean.starts_with('/'), "clean path is absolute");
  FUZZ_CHECK(kez::http::CleanPath(clean) == clean, "cleaning is idempotent");
  FUZZ_CHECK(clean.find("//") == std::string::npos, "no empty segments");
  FUZZ_CHECK(clean.find("/../") == std::string::npos && !clean.ends_with("/..") &&
                 clean.find("/./") == std::string::npos && !clean.ends_with("/."),
             "no dot segments");

  Router::Match match = Routes().Find(method, path, raw_query);
  // A redirect is allowed only for an unclean path, and its location, with any query cut off, must
  // be the escaped clean path.
  if (match.outcome == Router::Outcome::kRedirect) {
    FUZZ_CHECK(clean != path, "only unclean paths redirect");
    std::string_view location = match.location;
    location = location.substr(0, location.find('?'));
    FUZZ_CHECK(location == kez::http::EscapePath(clean), "redirect goes to the clean path");
  } else {
    // Every other outcome, including no match, must come from a path that was already clean.
    FUZZ_CHECK(clean == path, "clean paths are routed");
  }
  // Dispatch runs whatever the match chose, so the variable check inside the handler sees real
  // matches.
  Request req;
  req.method = std::string(method);
  req.path = path;
  req.raw_query = std::string(raw_query);
  NullWriter w;
  Router::Dispatch(match, req, w);
  return 0;
}
