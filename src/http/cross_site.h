// Refusing requests that a page other than this server's own made a browser
// send: a form posted from elsewhere, a script's no-cors fetch, an image
// whose address writes a row or a file. "Elsewhere" includes another port or
// subdomain of the same host (a same-site page), which may be run by someone
// else. A browser says where a request comes from (Sec-Fetch-Site, and Origin
// on older browsers); a client that says neither (curl, scripts, other
// servers using the API) is no browser acting for a visitor, and passes.
// Pure functions of the request; safe from any thread.
#pragma once

#include <string_view>

#include "http/request.h"
#include "http/response_writer.h"

namespace kez::http {

// True when a browser reports that `req` comes from a page of another origin:
// Sec-Fetch-Site is "cross-site" or "same-site"; or, when the browser sends
// no (or no known) Sec-Fetch-Site, Origin names another origin than the one
// the Host header gives. A browser's "same-origin" is trusted over Origin and
// Host (a proxy in front may rewrite Host). The scheme is not compared (a
// proxy may speak https while this server speaks http); host and port are, a
// missing port being the scheme's default.
bool FromAnotherOrigin(const Headers& headers);

// True when `req` is a top-level navigation: the browser opens the address
// as a page (Sec-Fetch-Mode "navigate" and Sec-Fetch-Dest "document").
bool IsTopLevelNavigation(const Headers& headers);

// True when `req` must be refused: it may change stored data and comes from
// another origin. A method other than GET, HEAD, OPTIONS and TRACE may always
// change data; a GET does so only on routes marked `get_changes_state`. On
// those, opening the address as a page (a link followed by the visitor) is
// allowed only when `links_from_elsewhere`: what such a GET writes is remade
// from stored data and changes no record.
bool RefuseCrossSite(const Request& req, bool get_changes_state, bool links_from_elsewhere = false);

// The refusal: 403, plain text, "Cross-site request refused".
void WriteCrossSiteRefusal(ResponseWriter& w);

}  // namespace kez::http
