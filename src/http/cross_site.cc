/*
 * Decides whether a browser request came from another origin and refuses it when it may change
 * stored data. RefuseCrossSite lets safe methods through unless the route's GET changes state, and
 * otherwise defers to FromAnotherOrigin. FromAnotherOrigin trusts Sec-Fetch-Site first and falls
 * back to comparing Origin with the Host header, whose host and port SplitHostPort extracts.
 * WriteCrossSiteRefusal writes the 403 answer.
 */
#include "http/cross_site.h"

#include <optional>
#include <string>

#include "core/text.h"

namespace kez::http {
namespace {

struct HostPort {
  std::string host;  // lower case, IPv6 literals with their brackets
  std::string port;  // "" when none was given
};

// "host", "host:port", "[v6]" or "[v6]:port"; nullopt when it is none of these.
std::optional<HostPort> SplitHostPort(std::string_view authority) {
  if (authority.empty()) return std::nullopt;
  size_t host_end = authority.size();
  if (authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // The brackets stay part of the host, so "[::1]:8080" splits into "[::1]" and "8080".
    host_end = close + 1;
  } else {
    // Without brackets the first colon ends the host, so a bare "::1" gives an empty host and a
    // non-digit port and is refused.
    size_t colon = authority.find(':');
    if (colon != std::string_view::npos) host_end = colon;
  }
  HostPort out{ToLowerAscii(authority.substr(0, host_end)), ""};
  std::string_view rest = authority.substr(host_end);
  if (!rest.empty()) {
    if (rest.front() != ':') return std::nullopt;
    out.port = std::string(rest.substr(1));
    // The port must be all digits, but "host:" passes with an empty port, which later counts as
    // the scheme's default.
    if (out.port.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  }
  if (out.host.empty()) return std::nullopt;
  return out;
}

bool SameOrigin(std::string_view origin, std::string_view host_header) {
  size_t sep = origin.find("://");
  if (sep == std::string_view::npos) return false;  // "null" and other opaque origins
  std::string scheme = ToLowerAscii(origin.substr(0, sep));
  std::string_view default_port;
  if (scheme == "http") {
    default_port = "80";
  } else if (scheme == "https") {
    default_port = "443";
  } else {
    return false;
  }
  auto theirs = SplitHostPort(origin.substr(sep + 3));
  auto ours = SplitHostPort(host_header);
  if (!theirs || !ours) return false;
  std::string_view their_port = theirs->port.empty() ? default_port : std::string_view(theirs->port);
  std::string_view our_port = ours->port.empty() ? default_port : std::string_view(ours->port);
  return theirs->host == ours->host && their_port == our_port;
}

bool IsSafeMethod(std::string_view method) {
  return method == "GET" || method == "HEAD" || method == "OPTIONS" || method == "TRACE";
}

}  // namespace

bool FromAnotherOrigin(const Headers& headers) {
  std::string_view site = headers.Get("Sec-Fetch-Site");
  if (EqualsIgnoreCase(site, "cross-site") || EqualsIgnoreCase(site, "same-site")) return true;
  if (EqualsIgnoreCase(site, "same-origin") || EqualsIgnoreCase(site, "none")) return false;
  // No Sec-Fetch-Site and no Origin means no browser said where it came from, so the request
  // passes.
  if (!headers.Has("Origin")) return false;
  return !SameOrigin(headers.Get("Origin"), headers.Get("Host"));
}

bool IsTopLevelNavigation(const Headers& headers) {
  return EqualsIgnoreCase(headers.Get("Sec-Fetch-Mode"), "navigate") &&
         EqualsIgnoreCase(headers.Get("Sec-Fetch-Dest"), "document");
}

bool RefuseCrossSite(const Request& req, bool get_changes_state, bool links_from_elsewhere) {
  if (IsSafeMethod(req.method)) {
    if (!get_changes_state) return false;
    if (links_from_elsewhere && IsTopLevelNavigation(req.headers)) return false;
  }
  return FromAnotherOrigin(req.headers);
}

void WriteCrossSiteRefusal(ResponseWriter& w) {
  w.header().Set("Content-Type", "text/plain; charset=utf-8");
  w.header().Set("X-Content-Type-Options", "nosniff");
  w.WriteHeader(403);
  w.Write("Cross-site request refused\n");
}

}  // namespace kez::http
