// The sign-in check in front of every route. While no account has a
// password, everything stays open, as before accounts existed. Once one has,
// each request needs a browser session (the kez_session cookie) or an API
// token (Authorization: Bearer ...) of an enabled account, except on routes
// marked open_to_all; and the role must allow the route: read-only accounts
// change nothing, only administrators reach routes marked
// administrators_only. Refusals: the JSON API answers 401 or 403 in JSON, an
// htmx request gets HX-Redirect to the sign-in page, a page is sent there
// with 303, anything else gets a plain-text 401 or 403.
//
// Shared by every request thread; the only state is whether sign-in is set
// up, re-read from the database at most once a second until it is (so that
// an account made by kez-admin or another server takes effect at once, and
// then stays in effect).
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "db/statements/accounts.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "http/router.h"

namespace kez {

struct SignInSettings {
  int32_t idle_seconds = 8 * 3600;      // SESSION_IDLE_TIMEOUT
  int32_t max_age_seconds = 7 * 86400;  // SESSION_MAX_AGE
  bool secure_cookie = false;           // SECURE_COOKIE: the site is served over TLS
};

// The name of the browser session's cookie.
inline constexpr std::string_view kSessionCookie = "kez_session";

// The value of cookie `name` in the request's Cookie headers, "" when absent.
std::string CookieValue(const http::Headers& headers, std::string_view name);

class SignInGate {
 public:
  SignInGate(const AccountStatements& accounts, SignInSettings settings)
      : accounts_(accounts), settings_(settings) {}

  // The router's gate (http::Gate).
  bool Check(http::Request& req, http::ResponseWriter& w, const http::RouteOptions& options);

  // True once some account has a password. A database failure counts as set
  // up: the server then refuses rather than opens.
  bool SetUp(const Context& ctx);

  // The same, telling a database that could not answer apart.
  enum class Mode { kOpen, kSignIn, kUnknown };
  Mode CurrentMode(const Context& ctx);
  // Called when this server has just given an account a password.
  void MarkSetUp() { set_up_ = true; }

  // Who the request's session cookie or bearer token stands for; nullopt
  // when it carries neither or they are not (or no longer) valid.
  // A database failure (not a missing session) goes to `db_error` when given.
  std::optional<http::Actor> Identify(const http::Request& req, Error* db_error = nullptr) const;

  const SignInSettings& settings() const { return settings_; }

 private:
  const AccountStatements& accounts_;
  SignInSettings settings_;
  std::atomic<bool> set_up_{false};
  std::atomic<int64_t> next_look_ms_{0};
};

// True when the path is answered as the JSON API (/api/...).
bool IsApiPath(std::string_view path);

// The refusals, as the gate answers them, for handlers that check an actor themselves.
void WriteSignInRequired(const http::Request& req, http::ResponseWriter& w);
void WriteRoleRefusal(const http::Request& req, http::ResponseWriter& w, std::string_view message);

}  // namespace kez
