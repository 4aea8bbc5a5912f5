// Matches a request to the operation that handles it: routes are tried in the
// order they were registered; a route is a path pattern of literal segments
// and {name} variables plus an optional list of methods. Prefix entries (file
// mounts, subrouters) take every path under their prefix; a subrouter that has
// no matching route lets the parent go on with its next entry. The table is
// built before serving and only read afterwards, so matching needs no lock.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "http/request.h"
#include "http/response_writer.h"

namespace kez::http {

using HandlerFunc = std::function<void(Request&, ResponseWriter&)>;

struct RouteOptions {
  // The handler reads its body through Request::body_reader instead of
  // receiving it whole (uploads of any size).
  bool stream_body = false;
  // A GET of this route writes something (a file, a row), so another site's
  // page must not be able to trigger it either (see cross_site.h).
  bool get_changes_state = false;
  // With get_changes_state: what the GET writes is only remade from stored
  // data (a document's PDF), so a link on another site that the visitor
  // follows may still open it; images, frames and scripts may not.
  bool links_from_elsewhere = false;
  // The body is JSON for the JSON reader: it is held to the server's smaller
  // JSON body limit. Routes of a subrouter made with json_body get it.
  bool json_body = false;
  // The handler never blocks (no database, no body to wait for): it runs on
  // the I/O thread with its reply kept whole, so it answers even when every
  // worker is busy.
  bool no_worker = false;
  // Needs no sign-in even once sign-in is set up (the health check, the
  // sign-in page, the static files).
  bool open_to_all = false;
  // Only an administrator may use it (accounts, settings).
  bool administrators_only = false;
  // Changes only the caller's own account (sign-out, own password, own API
  // tokens): allowed to every signed-in role, read-only included.
  bool own_account = false;
};

// Runs before a found route's handler (after the cross-site check): true lets
// the handler run; false means the gate has answered the request itself.
// It may fill in the request (its actor).
using Gate = std::function<bool(Request&, ResponseWriter&, const RouteOptions&)>;

class Router {
 public:
  // Registers `pattern` (e.g. "/customers/{id}") for `methods`; an empty list
  // admits every method.
  void Handle(const std::string& pattern, std::vector<std::string> methods, HandlerFunc handler,
              RouteOptions options = {});
  // A prefix entry for every method; the handler sees the whole request path.
  void Mount(std::string prefix, HandlerFunc handler, RouteOptions options = {});
  // A prefix entry whose own routes are written relative to `prefix`; with
  // `json_body`, each of them is marked json_body.
  Router& Subrouter(std::string prefix, bool json_body = false);
  // The gate every route found through this router passes; set it before
  // serving. Without one, every route runs as it is found.
  void SetGate(Gate gate) { gate_ = std::move(gate); }

  enum class Outcome { kFound, kRedirect, kMethodNotAllowed, kNotFound };
  struct Match {
    Outcome outcome = Outcome::kNotFound;
    const HandlerFunc* handler = nullptr;
    RouteOptions options;
    std::vector<std::pair<std::string, std::string>> vars;
    std::string location;  // for kRedirect
    // The pattern that matched, with its subrouter's prefix
    // ("/api/v1/customers/{id}"; a mount's prefix and "*"): what logs and
    // metrics name the route by, never the path with its values.
    std::string route;
    const Gate* gate = nullptr;  // the router's gate, when it has one
  };
  // Matches a decoded path; `raw_query` is only used for a redirect's Location.
  Match Find(std::string_view method, std::string_view path, std::string_view raw_query) const;

  // Answers a request completely: 301 to the clean path, the handler, 405 with
  // an empty body or the 404 "404 page not found". A request that would
  // change data and that a browser sent from another origin's page gets the
  // 403 of cross_site.h instead of the handler.
  void Serve(Request& req, ResponseWriter& w) const {
    Dispatch(Find(req.method, req.path, req.raw_query), req, w);
  }
  // The same for a match found earlier (the server matches before it reads a body).
  static void Dispatch(const Match& match, Request& req, ResponseWriter& w);

 private:
  struct Entry {
    enum class Kind { kRoute, kMount, kSubrouter } kind;
    std::vector<std::string> segments;  // kRoute: pattern split at "/"
    std::string pattern;                // kRoute: as registered
    std::string prefix;                 // kMount, kSubrouter
    std::vector<std::string> methods;
    HandlerFunc handler;
    RouteOptions options;
    std::unique_ptr<Router> sub;
  };
  // Tries the entries against `path`; sets *path_matched when some pattern
  // matched with another method.
  bool FindIn(std::string_view method, std::string_view path, Match* match, bool* path_matched) const;

  std::vector<Entry> entries_;
  bool json_body_ = false;
  Gate gate_;
};

// Writes the standard not-found reply.
void NotFound(ResponseWriter& w);

}  // namespace kez::http
