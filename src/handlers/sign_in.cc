// Signing in and out, and the navbar's account bar (AccountPagesHandler).
#include <string>

#include "accounts/secrets.h"
#include "core/log.h"
#include "handlers/account_pages.h"
#include "handlers/reply.h"
#include "http/form.h"

namespace kez {
namespace {

using templates::Map;

// Failed sign-ins are counted over this window; past the allowance each
// further try must wait longer, doubling up to the window itself.
constexpr int32_t kFailureWindow = 15 * 60;
// The waits begin when the failures reach the allowance: with five failures of one name inside the
// window, the next try already waits kFirstWait seconds.
constexpr int32_t kNameAllowance = 5;
// Higher: one address may be a proxy or an office's shared connection.
constexpr int32_t kAddressAllowance = 20;
// The first wait in seconds; WaitAfter doubles it for each failure past the allowance.
constexpr int32_t kFirstWait = 5;

// One message for an unknown name, a disabled account and a wrong password alike, so the answer
// does not tell them apart.
constexpr std::string_view kWrongNameOrPassword = "The name or password is wrong.";

// Seconds to wait after `failures` within the window, 0 while within the allowance.
int32_t WaitAfter(int32_t failures, int32_t allowance) {
  // Traced with allowance 5: 4 failures give 0, 5 give 5, and 7 give 20 (doubled at i=5 and i=6).
  // From 13 failures, 5·2^8 = 1280 passes the window and is cut to 900. The loop also stops once
  // the window is reached.
  if (failures < allowance) return 0;
  int64_t wait = kFirstWait;
  for (int32_t i = allowance; i < failures && wait < kFailureWindow; ++i) wait *= 2;
  return static_cast<int32_t>(std::min<int64_t>(wait, kFailureWindow));
}

// Where to go after signing in: a path of this site, never another host.
std::string SafeNext(std::string_view next) {
  // A browser reads a leading "//" as another host. Paths beginning "/sign-" (sign-in, sign-out)
  // would lead straight back to signing in or out. Both fall back to "/".
  if (next.empty() || next.front() != '/' || next.starts_with("//") || next.starts_with("/sign-")) return "/";
  for (char c : next) {
    // Backslashes and control characters (bytes below 0x20 and DEL, line breaks among them) also
    // give "/"; any other path is returned as typed.
    if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "/";
  }
  return std::string(next);
}

std::string SessionCookie(std::string_view token, int32_t max_age, bool secure) {
  std::string cookie(kSessionCookie);
  cookie += "=";
  cookie += token;
  // HttpOnly keeps the token from page scripts, and SameSite=Lax keeps it off cross-site requests
  // other than top-level navigations. The browser keeps it for the session's maximum age.
  cookie += "; Path=/; Max-Age=" + std::to_string(max_age) + "; HttpOnly; SameSite=Lax";
  // Added only when the settings say the site is served over TLS; on plain HTTP a Secure cookie
  // would not be sent back.
  if (secure) cookie += "; Secure";
  return cookie;
}

void SeeOther(const http::Request& req, http::ResponseWriter& w, const std::string& location) {
  w.header().Set("Cache-Control", "no-store");
  // An htmx request would follow a 303 inside its own fetch and swap the next page into the
  // current one. HX-Redirect with 204 makes htmx load the location as a whole page instead.
  if (IsPartialRequest(req)) {
    w.header().Set("HX-Redirect", location);
    w.WriteHeader(204);
    return;
  }
  w.header().Set("Location", location);
  w.WriteHeader(303);
}

// The sign-in page's data: where to go next, and the name typed so far.
Map SignInData(std::string_view next, const std::string& username = "") {
  Map data;
  data.Set("Next", SafeNext(next));
  data.Set("Username", username);
  return data;
}

}  // namespace

const std::array<std::string_view, 3>& AccountPagesHandler::PageKeys() {
  static constexpr std::array<std::string_view, 3> kKeys = {"accounts/sign-in.html", "accounts/account.html",
                                                            "accounts/accounts.html"};
  return kKeys;
}

void AccountPagesHandler::Render(http::ResponseWriter& w, int status, std::string_view key,
                                 const Map& data) const {
  std::string html;
  // The page is rendered into a string first, so a template error can still answer 500 before any
  // header or byte of the page is written.
  Error err =
      pages_.Render([&html](std::string_view s) { html += s; }, key, templates::Value::Borrowed(data));
  if (!err.ok()) return WriteError(w, 500, err.message());
  w.header().Set("Content-Type", "text/html; charset=utf-8");
  w.header().Set("Cache-Control", "no-store");
  w.WriteHeader(status);
  w.Write(html);
}

void AccountPagesHandler::SignInPage(http::Request& req, http::ResponseWriter& w) {
  Map data = SignInData(http::QueryValue(req, "next"));
  // SetUp is false only while no account has a password; the page then says everything is open.
  if (!gate_.SetUp(req.context())) {
    data.Set("Notice", "No sign-in is set up yet: every page is open without signing in.");
  }
  Render(w, 200, "accounts/sign-in.html", data);
}

bool AccountPagesHandler::Throttled(const http::Request& req, http::ResponseWriter& w,
                                    const std::string& username) {
  const Context& ctx = req.context();
  // Both counts cover the last kFailureWindow seconds. If either read fails, the method answers
  // 500 and returns true, since the request has then been answered.
  auto [by_name, name_err] = accounts_.FailuresOfName(ctx, username, kFailureWindow);
  auto [by_address, address_err] = accounts_.FailuresOfAddress(ctx, req.remote_address, kFailureWindow);
  if (!name_err.ok() || !address_err.ok()) {
    WriteError(w, 500, (name_err.ok() ? address_err : name_err).message());
    return true;
  }
  // Each wait counts from that key's last failure. For example, 7 failures for the name with the
  // last 12 seconds ago give 20 − 12 = 8. The larger of the name's and the address's remainders is
  // enforced.
  int32_t wait = std::max(WaitAfter(by_name.failures, kNameAllowance) - by_name.seconds_since_last,
                          WaitAfter(by_address.failures, kAddressAllowance) - by_address.seconds_since_last);
  if (wait <= 0) return false;
  Log("Sign-in refused without checking: too many failures lately from " + req.remote_address);
  w.header().Set("Retry-After", std::to_string(wait));
  http::Form form;
  (void)form.Parse(req);  // read before, without fault
  Map data = SignInData(form.Get("next"), username);
  data.Set("Message", "Too many failed sign-ins: wait " + std::to_string(wait) + " seconds and try again.");
  Render(w, 429, "accounts/sign-in.html", data);
  return true;
}

void AccountPagesHandler::StartSession(http::ResponseWriter& w, int32_t account_id, std::string* failure) {
  // The raw token travels only in the cookie; the database keeps its digest, which Identify
  // digests and looks up again on each request.
  std::string token = accounts::NewToken("");
  if (Error err = accounts_.CreateSession(Context::Background(), accounts::TokenDigest(token), account_id);
      !err.ok()) {
    *failure = err.message();
    return;
  }
  const SignInSettings& s = gate_.settings();
  // No cookie is set when storing the session fails; SignIn then answers 500 with `failure`.
  w.header().Add("Set-Cookie", SessionCookie(token, s.max_age_seconds, s.secure_cookie));
}

void AccountPagesHandler::SignIn(http::Request& req, http::ResponseWriter& w) {
  http::Form form;
  if (Error err = form.Parse(req); !err.ok()) return WriteError(w, 400, err.message());
  std::string username(form.Get("username"));
  std::string_view password = form.Get("password");
  std::string next = SafeNext(form.Get("next"));
  Map data = SignInData(next);
  if (username.empty() || password.empty()) {
    data.Set("Message", "Give your name and password.");
    return Render(w, 400, "accounts/sign-in.html", data);
  }
  // Overlong input is refused before throttling or any database read; 64 is the name's limit here.
  if (username.size() > 64 || password.size() > accounts::kMaxPasswordLength) {
    data.Set("Message", "The name or password is longer than any account's.");
    return Render(w, 400, "accounts/sign-in.html", data);
  }
  data.Set("Username", username);
  // The throttle runs before the account lookup, so a refused try neither checks the password nor
  // is recorded as a further failure.
  if (Throttled(req, w, username)) return;

  const Context& ctx = req.context();
  auto [account, err] = accounts_.FindAccount(ctx, username);
  // A missing account (NoRows) is not an error here: it leads to the same wrong-name-or-password
  // answer.
  if (!err.ok() && err != NoRows()) return WriteError(w, 500, err.message());
  bool usable = err.ok() && !account.disabled;
  // Checked even when there is no usable account, so that the time taken
  // does not tell whether the name exists.
  bool right = accounts::VerifyPassword(usable ? account.password_hash : "", password) && usable;
  // Every failed try, whatever its cause, is recorded with both the name and the address.
  // Recording and pruning ignore their own errors, so the user still gets the 401.
  if (!right) {
    (void)accounts_.RecordFailure(Context::Background(), username, req.remote_address);
    (void)accounts_.PruneFailures(Context::Background());
    // The name goes into the log only when it is an account's: a password
    // typed into the name field stays out of the log.
    Log("Failed sign-in " +
        (err.ok() ? "for account " + account.username : std::string("for an unknown name")) + " from " +
        (req.remote_address.empty() ? std::string("an unknown address") : req.remote_address));
    data.Set("Message", std::string(kWrongNameOrPassword));
    return Render(w, 401, "accounts/sign-in.html", data);
  }
  std::string failure;
  StartSession(w, account.id, &failure);
  if (!failure.empty()) return WriteError(w, 500, failure);
  Log("Signed in: " + account.username + " from " + req.remote_address);
  // `next` has already passed SafeNext, so the redirect goes to a path of this site.
  SeeOther(req, w, next);
}

void AccountPagesHandler::SignOut(http::Request& req, http::ResponseWriter& w) {
  std::string token = CookieValue(req.headers, kSessionCookie);
  // Without a cookie there is no session row to end, but the cookie is still cleared and the
  // redirect still sent.
  if (!token.empty()) {
    if (Error err = accounts_.EndSession(Context::Background(), accounts::TokenDigest(token)); !err.ok()) {
      return WriteError(w, 500, err.message());
    }
  }
  // Max-Age=0 with the same Path and flags as the session cookie makes the browser drop it.
  w.header().Add("Set-Cookie", std::string(kSessionCookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax" +
                                   (gate_.settings().secure_cookie ? "; Secure" : ""));
  SeeOther(req, w, "/sign-in");
}

void AccountPagesHandler::Bar(http::Request& req, http::ResponseWriter& w) {
  Map data;
  // Three cases: sign-in not set up gives Open; a recognised actor gives Actor and
  // IsAdministrator; otherwise the bar gets empty data. SetUp also counts a database failure as
  // set up, so Identify then decides.
  if (!gate_.SetUp(req.context())) {
    data.Set("Open", true);
  } else if (auto actor = gate_.Identify(req)) {
    Map who;
    who.Set("Username", actor->username);
    who.Set("Role", actor->role);
    data.Set("Actor", std::move(who));
    data.Set("IsAdministrator", actor->role == "administrator");
  }
  w.header().Set("Cache-Control", "no-store");
  WriteFragment(w, tmpl_, "account-bar", templates::Value::Borrowed(data));
}

}  // namespace kez
