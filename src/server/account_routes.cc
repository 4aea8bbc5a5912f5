/*
 * Reads the session settings from the environment and wires the account pages into the router.
 * Each route's handler is a member function of one AccountPagesHandler, called through Bind. The
 * gate installed last receives every request together with that route's options. So open,
 * own-account and administrator-only routes differ only in the options they carry.
 */
#include "server/account_routes.h"

#include "core/log.h"
#include "server/env.h"

namespace kez {
namespace {

using Op = void (AccountPagesHandler::*)(http::Request&, http::ResponseWriter&);

// Captures the handler by reference, which is why the handler must outlive the router.
http::HandlerFunc Bind(AccountPagesHandler& h, Op op) {
  return [&h, op](http::Request& req, http::ResponseWriter& w) { (h.*op)(req, w); };
}

// Unset or empty gives the fallback. Otherwise ParseCount caps the value at maximum, and anything
// under 60 stops start-up, so SESSION_IDLE_TIMEOUT=30 is fatal while 3600 is kept.
int32_t SecondsFromEnv(const std::string& name, int32_t fallback, int32_t maximum) {
  std::string text = getEnv(name, "");
  if (text.empty()) return fallback;
  auto value = ParseCount(text, static_cast<size_t>(maximum));
  if (!value || *value < 60) {
    Fatal("Invalid " + name + " \"" + text + "\": expected a whole number of seconds from 60 to " +
          std::to_string(maximum));
  }
  return static_cast<int32_t>(*value);
}

}  // namespace

SignInSettings SignInSettingsFromEnv() {
  SignInSettings s;
  s.idle_seconds = SecondsFromEnv("SESSION_IDLE_TIMEOUT", s.idle_seconds, 30 * 86400);
  s.max_age_seconds = SecondsFromEnv("SESSION_MAX_AGE", s.max_age_seconds, 365 * 86400);
  std::string secure = getEnv("SECURE_COOKIE", "0");
  // Only the exact text 0 or 1 is accepted; unset counts as 0.
  if (secure != "0" && secure != "1") Fatal("Invalid SECURE_COOKIE \"" + secure + "\": expected 0 or 1");
  s.secure_cookie = secure == "1";
  return s;
}

void RegisterAccountRoutes(http::Router& r, AccountPagesHandler& h, SignInGate& gate) {
  const std::vector<std::string> get{"GET"}, post{"POST"};
  const http::RouteOptions open{.open_to_all = true};
  const http::RouteOptions own{.own_account = true};
  const http::RouteOptions admin{.administrators_only = true};
  r.Handle("/sign-in", get, Bind(h, &AccountPagesHandler::SignInPage), open);
  r.Handle("/sign-in", post, Bind(h, &AccountPagesHandler::SignIn), open);
  // Ends the session of the cookie it is sent with, if any: open, so that an
  // expired session still signs out cleanly.
  r.Handle("/sign-out", post, Bind(h, &AccountPagesHandler::SignOut), open);
  // Looks for the session itself: it answers the sign-in page too.
  r.Handle("/account/bar", get, Bind(h, &AccountPagesHandler::Bar), open);
  // Registered with no options, so this route gets the default RouteOptions.
  r.Handle("/account", get, Bind(h, &AccountPagesHandler::AccountPage));
  r.Handle("/account/password", post, Bind(h, &AccountPagesHandler::ChangePassword), own);
  r.Handle("/account/tokens", post, Bind(h, &AccountPagesHandler::CreateToken), own);
  r.Handle("/account/tokens/{id}/revoke", post, Bind(h, &AccountPagesHandler::RevokeToken), own);
  r.Handle("/accounts", get, Bind(h, &AccountPagesHandler::AccountsPage), admin);
  r.Handle("/accounts", post, Bind(h, &AccountPagesHandler::CreateAccount), admin);
  r.Handle("/accounts/{id}", post, Bind(h, &AccountPagesHandler::UpdateAccount), admin);
  r.SetGate([&gate](http::Request& req, http::ResponseWriter& w, const http::RouteOptions& options) {
    return gate.Check(req, w, options);
  });
}

}  // namespace kez
