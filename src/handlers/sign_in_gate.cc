/*
 * Decides for each request whether it may reach its route. Check first asks CurrentMode whether
 * sign-in is set up; a positive answer is kept in set_up_, and a negative one is re-checked
 * against the database at most once a second. Identify then turns a bearer token or the session
 * cookie into an Actor, which Check stores on the request before applying the route's
 * administrator and read-only rules. Refusals go through WriteSignInRequired and WriteRoleRefusal,
 * which choose JSON, an htmx redirect, a 303 or plain text from the request's path, headers and
 * method.
 */
#include "handlers/sign_in_gate.h"

#include "core/acting.h"

#include "accounts/roles.h"
#include "accounts/secrets.h"
#include "core/text.h"
#include "handlers/reply.h"

namespace kez {
namespace {

constexpr std::string_view kReadOnlyRefusal =
    "This account is read-only: it can look at everything but change nothing.";
constexpr std::string_view kAdministratorsOnly = "Only an administrator can do this.";

// A steady clock: only the distance to next_look_ms_ matters, and changes to the wall clock cannot
// move it.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool IsSafeMethod(std::string_view method) { return method == "GET" || method == "HEAD"; }

// Whether the request may change stored data; a read-only role may not send it.
bool Writes(const http::Request& req, const http::RouteOptions& options) {
  // Routes on one's own account never count as writes, so a read-only account may still use them.
  if (options.own_account) return false;
  // Any method other than GET and HEAD writes. A GET writes only when its route is marked
  // get_changes_state and not links_from_elsewhere.
  if (!IsSafeMethod(req.method)) return true;
  // A GET that only remakes a file from stored data (a document's PDF) reads.
  return options.get_changes_state && !options.links_from_elsewhere;
}

std::string BearerToken(const http::Headers& headers) {
  std::string_view value = headers.Get("Authorization");
  // The scheme is compared without regard to case and must be followed by a space. For example,
  // "bearer  abc " gives "abc" once the spaces are trimmed. Anything else gives "", and Identify
  // then falls back to the cookie.
  if (value.size() < 7 || !EqualsIgnoreCase(value.substr(0, 7), "Bearer ")) return "";
  value.remove_prefix(7);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  return std::string(value);
}

// A token is hexadecimal after an optional prefix; anything else, or a
// length no token has, is not looked up at all.
bool PlausibleToken(std::string_view token) {
  // Only 1 to 128 letters, digits, '_' and '-' pass. Anything else makes Identify return nullopt
  // without any database query.
  if (token.empty() || token.size() > 128) return false;
  for (char c : token) {
    bool ok =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Everything but unreserved characters as %XX, for a query value.
std::string EncodeQueryValue(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // Slashes are kept so the path stays readable. For example, "/customers?page=2" becomes
    // "/customers%3Fpage%3D2", which then arrives at the sign-in page as one `next` value.
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' ||
        c == '.' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

void WriteJSONError(http::ResponseWriter& w, int status, std::string_view message) {
  std::string body = "{\"error\":\"";
  body += message;  // fixed texts of this file: nothing to escape
  body += "\"}";
  WriteJSONText(w, status, body);
}

}  // namespace

std::string CookieValue(const http::Headers& headers, std::string_view name) {
  // Every Cookie header is searched, its name matched without regard to case. Pairs are split on
  // ';' with leading spaces dropped, and the first exact name match wins: "a=1; kez_session=xyz"
  // gives "xyz".
  for (const auto& [key, value] : headers.fields()) {
    if (!EqualsIgnoreCase(key, "Cookie")) continue;
    std::string_view rest = value;
    while (!rest.empty()) {
      size_t end = rest.find(';');
      std::string_view pair = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
      size_t eq = pair.find('=');
      if (eq != std::string_view::npos && pair.substr(0, eq) == name) return std::string(pair.substr(eq + 1));
    }
  }
  return "";
}

bool IsApiPath(std::string_view path) { return path.starts_with("/api/"); }

void WriteSignInRequired(const http::Request& req, http::ResponseWriter& w) {
  // The order matters: htmx requests come first (they may also be API paths or GETs), then the
  // API, then page loads, then anything else.
  if (IsPartialRequest(req)) {
    w.header().Set("HX-Redirect", "/sign-in");
    return WriteError(w, 401, "Sign in first.");
  }
  if (IsApiPath(req.path)) {
    w.header().Set("WWW-Authenticate", "Bearer realm=\"kez\"");
    return WriteJSONError(w, 401, "Sign in, or send an API token as Authorization: Bearer");
  }
  if (IsSafeMethod(req.method)) {
    // Only GET and HEAD are sent to the sign-in page with their own target as `next`. Other
    // methods get the plain 401 below.
    w.header().Set("Location", "/sign-in?next=" + EncodeQueryValue(req.target));
    w.header().Set("Cache-Control", "no-store");
    w.WriteHeader(303);
    return;
  }
  WriteError(w, 401, "Sign in first.");
}

void WriteRoleRefusal(const http::Request& req, http::ResponseWriter& w, std::string_view message) {
  // An htmx request on an API path still gets plain text, the same order WriteSignInRequired uses.
  if (IsApiPath(req.path) && !IsPartialRequest(req)) return WriteJSONError(w, 403, message);
  WriteError(w, 403, message);
}

SignInGate::Mode SignInGate::CurrentMode(const Context& ctx) {
  // Once true, set_up_ is never cleared, so later requests skip the database here entirely.
  if (set_up_) return Mode::kSignIn;
  int64_t now = NowMs();
  // While sign-in is open, the database is asked at most once per second; requests in between stay
  // open without a query.
  if (now < next_look_ms_) return Mode::kOpen;
  auto [any, err] = accounts_.SignInSetUp(ctx);
  // An error leaves next_look_ms_ unchanged, so the very next request asks the database again.
  if (!err.ok()) return Mode::kUnknown;
  if (any != 0) {
    set_up_ = true;
    return Mode::kSignIn;
  }
  next_look_ms_ = now + 1000;
  return Mode::kOpen;
}

bool SignInGate::SetUp(const Context& ctx) { return CurrentMode(ctx) != Mode::kOpen; }

std::optional<http::Actor> SignInGate::Identify(const http::Request& req, Error* db_error) const {
  const Context& ctx = req.context();
  std::string bearer = BearerToken(req.headers);
  bool by_token = !bearer.empty();
  // A bearer token takes precedence: when one is sent, the cookie is not read at all.
  std::string token = by_token ? bearer : CookieValue(req.headers, kSessionCookie);
  if (!PlausibleToken(token)) return std::nullopt;
  std::string digest = accounts::TokenDigest(token);
  auto [row, err] =
      by_token ? accounts_.TokenActor(ctx, digest)
               : accounts_.SessionActor(ctx, digest, settings_.idle_seconds, settings_.max_age_seconds);
  if (!err.ok()) {
    // NoRows means an unknown or expired session or token rather than a failure, so only other
    // errors reach `db_error`.
    if (db_error != nullptr && err != NoRows()) *db_error = err;
    return std::nullopt;
  }
  auto role = accounts::ParseRole(row.role);
  // A stored role that does not parse gives no actor at all.
  if (!role) return std::nullopt;
  if (by_token) {
    auto token_role = accounts::ParseRole(row.token_role);
    if (!token_role) return std::nullopt;
    // The token's role and its account's role are combined with accounts::Lesser. The touches that
    // stamp last use ignore their own errors.
    role = accounts::Lesser(*role, *token_role);
    (void)accounts_.TouchToken(ctx, row.token_id);
  } else {
    (void)accounts_.TouchSession(ctx, digest);
  }
  return http::Actor{.account_id = row.account_id,
                     .user_id = row.user_id,
                     .username = row.username,
                     .role = std::string(accounts::RoleName(*role)),
                     .by_token = by_token};
}

bool SignInGate::Check(http::Request& req, http::ResponseWriter& w, const http::RouteOptions& options) {
  // open_to_all routes pass before any database read, even while the database is down.
  if (options.open_to_all) return true;
  // Without the database nobody can be told apart: refuse honestly (503)
  // rather than open up, or ask a signed-in user to sign in again.
  const Mode mode = CurrentMode(req.context());
  if (mode == Mode::kOpen) return true;
  Error lookup;
  if (mode != Mode::kUnknown) {
    // Sessions, tokens' last use and accounts are read or stamped, nothing
    // that the history records: the connection keeps whom it acted for.
    ActingScope lookups({.records_nothing = true});
    req.actor = Identify(req, &lookup);
  }
  // A lookup error counts only when no actor came out. For example, a request without any token in
  // kSignIn mode has `lookup` still ok and goes on to the sign-in refusal.
  if (mode == Mode::kUnknown || (!req.actor && !lookup.ok())) {
    w.header().Set("Retry-After", "5");
    WriteError(w, 503, "The database cannot be reached right now; try again in a moment.");
    return false;
  }
  if (!req.actor) {
    WriteSignInRequired(req, w);
    return false;
  }
  // A role that does not parse is treated as read-only here.
  auto role = accounts::ParseRole(req.actor->role).value_or(accounts::Role::kReadOnly);
  // The administrator check comes first, so a read-only account on an administrators_only route
  // gets the administrators-only message.
  if (options.administrators_only && role != accounts::Role::kAdministrator) {
    WriteRoleRefusal(req, w, kAdministratorsOnly);
    return false;
  }
  if (role == accounts::Role::kReadOnly && Writes(req, options)) {
    WriteRoleRefusal(req, w, kReadOnlyRefusal);
    return false;
  }
  return true;
}

}  // namespace kez
