/*
 * Builds a route table from entries appended by Handle, Mount and Subrouter, and answers requests
 * from it in two steps. Find first redirects any path that cleaning would change, then FindIn
 * tries the entries in registration order, descending into a subrouter with its prefix cut off and
 * prepending that prefix to the route name on the way back. Dispatch turns the resulting Match
 * into a reply; a found Match points at the entry's handler, so it is usable only while that entry
 * stays in place.
 */
#include "http/router.h"

#include "core/acting.h"
#include "http/cross_site.h"
#include "http/path.h"

namespace kez::http {
namespace {

std::vector<std::string_view> SplitPath(std::string_view path) {
  // "/a/b/" -> "", "a", "b", "" : keeping the empty ends makes a trailing
  // slash part of the match, as it is part of the path.
  std::vector<std::string_view> out;
  size_t i = 0;
  for (;;) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) {
      out.push_back(path.substr(i));
      return out;
    }
    out.push_back(path.substr(i, j - i));
    i = j + 1;
  }
}

// At least one character must sit between the braces, so "{}" is matched as a literal.
bool IsVariable(std::string_view seg) { return seg.size() > 2 && seg.front() == '{' && seg.back() == '}'; }

bool MethodAllowed(const std::vector<std::string>& methods, std::string_view method) {
  if (methods.empty()) return true;
  for (const auto& m : methods) {
    if (m == method) return true;
  }
  return false;
}

}  // namespace

void Router::Handle(const std::string& pattern, std::vector<std::string> methods, HandlerFunc handler,
                    RouteOptions options) {
  // Read at registration: Subrouter sets json_body_ before returning, so every route later added
  // to that subrouter carries the flag.
  options.json_body = options.json_body || json_body_;
  Entry e{Entry::Kind::kRoute, {}, pattern, {}, std::move(methods), std::move(handler), options, nullptr};
  for (auto seg : SplitPath(pattern)) e.segments.emplace_back(seg);
  entries_.push_back(std::move(e));
}

void Router::Mount(std::string prefix, HandlerFunc handler, RouteOptions options) {
  entries_.push_back(
      Entry{Entry::Kind::kMount, {}, {}, std::move(prefix), {}, std::move(handler), options, nullptr});
}

Router& Router::Subrouter(std::string prefix, bool json_body) {
  entries_.push_back(
      Entry{Entry::Kind::kSubrouter, {}, {}, std::move(prefix), {}, {}, {}, std::make_unique<Router>()});
  entries_.back().sub->json_body_ = json_body;
  return *entries_.back().sub;
}

bool Router::FindIn(std::string_view method, std::string_view path, Match* match, bool* path_matched) const {
  std::vector<std::string_view> segs;
  // Split lazily and once, only when a route entry is reached; prefix entries compare against the
  // unsplit path.
  bool split = false;
  for (const auto& e : entries_) {
    switch (e.kind) {
      case Entry::Kind::kMount:
        // This is a plain string prefix, so a mount at "/static" also takes "/staticx".
        if (path.starts_with(e.prefix)) {
          match->outcome = Outcome::kFound;
          match->handler = &e.handler;
          match->options = e.options;
          match->route = e.prefix + "*";
          return true;
        }
        break;
      case Entry::Kind::kSubrouter:
        if (path.starts_with(e.prefix) &&
            e.sub->FindIn(method, path.substr(e.prefix.size()), match, path_matched)) {
          // Builds the full route name: "/customers/{id}" under "/api/v1" becomes
          // "/api/v1/customers/{id}".
          match->route.insert(0, e.prefix);
          return true;
        }
        break;
      case Entry::Kind::kRoute: {
        if (!split) {
          segs = SplitPath(path);
          split = true;
        }
        // The segment counts must agree, so "/a/b/" (four segments) never matches the pattern
        // "/a/b" (three).
        if (segs.size() != e.segments.size()) break;
        bool ok = true;
        for (size_t i = 0; i < segs.size() && ok; ++i) {
          // A variable segment takes any non-empty text; every other segment must be equal.
          ok = IsVariable(e.segments[i]) ? !segs[i].empty() : segs[i] == e.segments[i];
        }
        if (!ok) break;
        // The path fits but the method does not: this is remembered for a 405, and a later entry
        // may still match with an allowed method.
        if (!MethodAllowed(e.methods, method)) {
          *path_matched = true;
          break;
        }
        match->outcome = Outcome::kFound;
        match->handler = &e.handler;
        match->options = e.options;
        match->route = e.pattern;
        match->vars.clear();
        for (size_t i = 0; i < segs.size(); ++i) {
          if (IsVariable(e.segments[i])) {
            const std::string& s = e.segments[i];
            // Strips the braces: the pattern segment "{id}" against "42" adds the pair ("id",
            // "42").
            match->vars.emplace_back(s.substr(1, s.size() - 2), std::string(segs[i]));
          }
        }
        return true;
      }
    }
  }
  return false;
}

Router::Match Router::Find(std::string_view method, std::string_view path, std::string_view raw_query) const {
  Match match;
  std::string clean = CleanPath(path);
  // A path that cleaning changes is never routed; the client is sent to the clean, escaped path
  // with the raw query kept.
  if (clean != path) {
    match.outcome = Outcome::kRedirect;
    match.location = EscapePath(clean);
    if (!raw_query.empty()) {
      match.location += '?';
      match.location += raw_query;
    }
    return match;
  }
  bool path_matched = false;
  if (FindIn(method, path, &match, &path_matched)) {
    // Only the gate of the router Find runs on is attached; gates set on subrouters are not
    // consulted.
    if (gate_) match.gate = &gate_;
    return match;
  }
  match.outcome = path_matched ? Outcome::kMethodNotAllowed : Outcome::kNotFound;
  return match;
}

void NotFound(ResponseWriter& w) {
  w.header().Set("Content-Type", "text/plain; charset=utf-8");
  w.header().Set("X-Content-Type-Options", "nosniff");
  w.WriteHeader(404);
  w.Write("404 page not found\n");
}

void Router::Dispatch(const Match& m, Request& req, ResponseWriter& w) {
  switch (m.outcome) {
    case Outcome::kRedirect:
      w.header().Set("Location", m.location);
      w.WriteHeader(301);
      return;
    case Outcome::kMethodNotAllowed: w.WriteHeader(405); return;
    case Outcome::kNotFound: NotFound(w); return;
    case Outcome::kFound:
      if (RefuseCrossSite(req, m.options.get_changes_state, m.options.links_from_elsewhere)) {
        return WriteCrossSiteRefusal(w);
      }
      // A var of the same name already on the request is overwritten.
      for (auto& [k, v] : m.vars) req.vars[k] = v;
      if (m.gate && !(*m.gate)(req, w, m.options)) return;
      {
        // The database records the signed-in account beside every change
        // the handler makes.
        ActingScope acting({.account_id = req.actor ? req.actor->account_id : 0});
        (*m.handler)(req, w);
      }
      return;
  }
}

}  // namespace kez::http
