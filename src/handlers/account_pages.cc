// A user's own account page and the administrators' accounts page
// (AccountPagesHandler).
#include "handlers/account_pages.h"

#include <string>
#include <vector>

#include "accounts/roles.h"
#include "accounts/secrets.h"
#include "core/integers.h"
#include "core/log.h"
#include "core/text.h"
#include "handlers/account_rules.h"
#include "handlers/reply.h"
#include "http/form.h"
#include "pages/record_value.h"

namespace kez {
namespace {

using templates::Map;

// Strips spaces, tabs, CR and LF from both ends; form values that are names and usernames pass
// through this before any length or emptiness check.
std::string Trimmed(std::string_view s) { return std::string(Trim(s, " \t\r\n")); }

// The notices after a change, by the code that the redirect carries.
std::string DoneNotice(std::string_view code) {
  if (code == "password") return "Your password is changed; your other sessions have ended.";
  if (code == "revoked") return "The token is revoked: it no longer works.";
  if (code == "created") return "The account is made.";
  if (code == "role") return "The role is changed.";
  if (code == "disabled") return "The account is disabled: its sessions and tokens stopped working.";
  if (code == "enabled") return "The account is enabled again.";
  if (code == "reset") return "The password is reset; the account's sessions have ended.";
  // An unknown or missing code gives "", and the callers then set no Notice at all.
  return "";
}

// Ends a successful POST with 303 and a Location, so the browser follows with a GET and a reload
// does not post the form again; no-store keeps the redirect out of caches.
void SeeOther(http::ResponseWriter& w, const std::string& location) {
  w.header().Set("Location", location);
  w.header().Set("Cache-Control", "no-store");
  w.WriteHeader(303);
}

// A role string that ParseRole does not accept is treated as read-only, so such an actor passes
// only the read-only checks below.
accounts::Role RoleOf(const http::Actor& actor) {
  return accounts::ParseRole(actor.role).value_or(accounts::Role::kReadOnly);
}

}  // namespace

// Renders the account page at `status`, adding the signed-in account, its tokens and the roles a
// new token may have to `data`. Failed POSTs call it with a Message in `data`. Without an actor
// only the notice and `data` reach the template.
void AccountPagesHandler::ShowAccount(const http::Request& req, http::ResponseWriter& w, int status,
                                      Map data) {
  const Context& ctx = req.context();
  if (req.actor) {
    // The account is read again by id rather than taken from the actor, so the page shows the
    // stored username and full name.
    auto [account, err] = accounts_.GetAccount(ctx, req.actor->account_id);
    if (!err.ok()) return WriteError(w, 500, err.message());
    auto [tokens, tokens_err] = accounts_.ListTokens(ctx, account.id);
    if (!tokens_err.ok()) return WriteError(w, 500, tokens_err.message());
    Map who;
    who.Set("Username", account.username);
    who.Set("Role", req.actor->role);
    who.Set("FullName", account.full_name);
    data.Set("Account", std::move(who));
    data.Set("Tokens", templates::RecordsValue(std::move(tokens)));
    std::vector<templates::Value> roles;
    // Same comparison as CreateToken's role check, so the choices offered are exactly the roles
    // CreateToken will accept for this actor.
    for (auto role : {accounts::Role::kReadOnly, accounts::Role::kStaff, accounts::Role::kAdministrator}) {
      if (static_cast<int>(role) <= static_cast<int>(RoleOf(*req.actor))) {
        roles.emplace_back(std::string(accounts::RoleName(role)));
      }
    }
    data.Set("TokenRoles", std::move(roles));
  }
  // The "done" query value comes from the SeeOther redirects below, for example
  // /account?done=revoked shows the revoked notice.
  if (std::string notice = DoneNotice(http::QueryValue(req, "done")); !notice.empty())
    data.Set("Notice", notice);
  Render(w, status, "accounts/account.html", data);
}

void AccountPagesHandler::AccountPage(http::Request& req, http::ResponseWriter& w) {
  ShowAccount(req, w, 200, Map());
}

void AccountPagesHandler::ChangePassword(http::Request& req, http::ResponseWriter& w) {
  // Only a session sign-in may change the password; an actor authenticated by API token gets 403
  // even when the account itself is valid.
  if (!req.actor || req.actor->by_token) return WriteError(w, 403, "Sign in to change your password.");
  http::Form form;
  if (Error err = form.Parse(req); !err.ok()) return WriteError(w, 400, err.message());
  std::string_view current = form.Get("current_password");
  std::string_view fresh = form.Get("new_password");
  Map data;
  // Each refusal re-renders the account page with status 400 and the message; `data` is moved, so
  // it is called at most once per request.
  auto refuse = [&](std::string message) {
    data.Set("Message", std::move(message));
    ShowAccount(req, w, 400, std::move(data));
  };
  // An over-long current password is refused with the same message as a wrong one and never
  // reaches VerifyPassword.
  if (current.size() > accounts::kMaxPasswordLength) return refuse("The current password is wrong.");
  auto [account, err] = accounts_.GetAccount(req.context(), req.actor->account_id);
  if (!err.ok()) return WriteError(w, 500, err.message());
  if (!accounts::VerifyPassword(account.password_hash, current)) {
    Log("Password change refused for account " + account.username + ": wrong current password");
    return refuse("The current password is wrong.");
  }
  // The confirmation is checked only after the current password is verified, so a wrong current
  // password is reported first.
  if (fresh != form.Get("confirm_password")) return refuse("The new password and its repetition differ.");
  // ResetPassword also checks the new password's rules, and its error message is shown to the user
  // as the refusal.
  if (Error reset = ResetPassword(accounts_, Context::Background(), account.id, fresh); !reset.ok()) {
    return refuse(reset.message());
  }
  // Every session ended with the old password; this one goes on in a new session.
  std::string failure;
  // Needed because ResetPassword ended every session of the account, this request's one included;
  // without it the user would be signed out after the redirect. A non-empty `failure` means no
  // session was started.
  StartSession(w, account.id, &failure);
  if (!failure.empty()) return WriteError(w, 500, failure);
  Log("Password changed by account " + account.username);
  SeeOther(w, "/account?done=password");
}

void AccountPagesHandler::CreateToken(http::Request& req, http::ResponseWriter& w) {
  // Token management likewise needs a session sign-in, so a token cannot be used to mint or revoke
  // tokens.
  if (!req.actor || req.actor->by_token) return WriteError(w, 403, "Sign in to make API tokens.");
  http::Form form;
  if (Error err = form.Parse(req); !err.ok()) return WriteError(w, 400, err.message());
  std::string name = Trimmed(form.Get("name"));
  auto role = accounts::ParseRole(form.Get("role"));
  Map data;
  // The limit counts bytes of the trimmed name; a name of only spaces trims to "" and is refused.
  if (name.empty() || name.size() > 100) {
    data.Set("Message", "Give the token a name of at most 100 characters.");
    return ShowAccount(req, w, 400, std::move(data));
  }
  // A missing or unknown role, or one ranked above the actor's own, is refused; for example a
  // staff actor asking for administrator gets 400.
  if (!role || static_cast<int>(*role) > static_cast<int>(RoleOf(*req.actor))) {
    data.Set("Message", "A token's role is read-only, staff or administrator, and no more than your own.");
    return ShowAccount(req, w, 400, std::move(data));
  }
  // Only TokenDigest(token) is stored; the plain token exists only in this reply, which renders it
  // once with status 201 instead of redirecting.
  std::string token = accounts::NewToken("kez_");
  auto [made, err] =
      accounts_.CreateToken(Context::Background(), req.actor->account_id, name,
                            std::string(accounts::RoleName(*role)), accounts::TokenDigest(token));
  if (!err.ok()) return WriteWriteError(w, err);
  Log("API token " + std::to_string(made.InsertID) + " made by account " + req.actor->username);
  data.Set("NewToken", token);
  data.Set("NewTokenName", name);
  ShowAccount(req, w, 201, std::move(data));
}

void AccountPagesHandler::RevokeToken(http::Request& req, http::ResponseWriter& w) {
  if (!req.actor || req.actor->by_token) return WriteError(w, 403, "Sign in to revoke API tokens.");
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, "Invalid token ID");
  // The owner's account id goes with the token id, so a token of another account behaves like a
  // missing one.
  auto [done, err] = accounts_.RevokeToken(Context::Background(), *id, req.actor->account_id);
  if (!err.ok()) return WriteError(w, 500, err.message());
  // Zero affected rows covers a token id that does not exist, belongs to someone else or was
  // revoked before; all get the same 404.
  if (done.AffectedRows == 0) return WriteError(w, 404, "No such token of yours, or it is revoked already.");
  Log("API token " + std::to_string(*id) + " revoked by account " + req.actor->username);
  SeeOther(w, "/account?done=revoked");
}

// Renders the administrators' list of accounts at `status`; the create and update handlers call it
// with a Message in `data` when they refuse input.
void AccountPagesHandler::ShowAccounts(const http::Request& req, http::ResponseWriter& w, int status,
                                       Map data) {
  auto [list, err] = accounts_.ListAccounts(req.context());
  if (!err.ok()) return WriteError(w, 500, err.message());
  // The template shows whether an account has a password, never the hash.
  for (AccountRow& a : list) a.password_hash = a.password_hash.empty() ? "" : "set";
  data.Set("Accounts", templates::RecordsValue(std::move(list)));
  if (std::string notice = DoneNotice(http::QueryValue(req, "done")); !notice.empty())
    data.Set("Notice", notice);
  Render(w, status, "accounts/accounts.html", data);
}

void AccountPagesHandler::AccountsPage(http::Request& req, http::ResponseWriter& w) {
  ShowAccounts(req, w, 200, Map());
}

// Validates the names and the first-account rule here, then leaves the username, role and password
// checks to MakeAccount, whose error message is shown as a 400 refusal.
void AccountPagesHandler::CreateAccount(http::Request& req, http::ResponseWriter& w) {
  http::Form form;
  if (Error err = form.Parse(req); !err.ok()) return WriteError(w, 400, err.message());
  NewAccount in{.username = Trimmed(form.Get("username")),
                .first_name = Trimmed(form.Get("first_name")),
                .last_name = Trimmed(form.Get("last_name")),
                .role = std::string(form.Get("role")),
                .password = std::string(form.Get("password"))};
  Map data;
  // Lengths are in bytes after trimming.
  if (in.first_name.size() > 255 || in.last_name.size() > 255) {
    data.Set("Message", "A first or last name has at most 255 characters.");
    return ShowAccounts(req, w, 400, std::move(data));
  }
  // Without an administrator nobody could manage the accounts once sign-in is on.
  if (!gate_.SetUp(req.context()) && in.role != "administrator") {
    data.Set("Message", "The first account must be an administrator.");
    return ShowAccounts(req, w, 400, std::move(data));
  }
  auto [id, err] = MakeAccount(accounts_, Context::Background(), in);
  if (!err.ok()) {
    data.Set("Message", err.message());
    return ShowAccounts(req, w, 400, std::move(data));
  }
  // Called after every successful creation, so later creations skip the first-account rule.
  gate_.MarkSetUp();
  Log("Account " + in.username + " (" + in.role + ") made by " +
      (req.actor ? req.actor->username : "an open server"));
  SeeOther(w, "/accounts?done=created");
}

// Applies one form "action" to account {id}: role, disable, enable or reset. Every success logs
// and redirects with `done`, which doubles as the DoneNotice code.
void AccountPagesHandler::UpdateAccount(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, "Invalid account ID");
  http::Form form;
  if (Error err = form.Parse(req); !err.ok()) return WriteError(w, 400, err.message());
  const Context& ctx = Context::Background();
  auto [account, find_err] = accounts_.GetAccount(ctx, *id);
  // A missing row is 404; any other lookup error is 500.
  if (find_err == NoRows()) return WriteError(w, 404, "Account not found");
  if (!find_err.ok()) return WriteError(w, 500, find_err.message());
  std::string_view action = form.Get("action");
  // The acting administrator may not demote or disable their own account, which keeps them able to
  // manage accounts.
  bool self = req.actor && req.actor->account_id == account.id;
  Map data;
  auto refuse = [&](std::string message) {
    data.Set("Message", std::move(message));
    ShowAccounts(req, w, 400, std::move(data));
  };
  std::string done;
  if (action == "role") {
    auto role = accounts::ParseRole(form.Get("role"));
    if (!role) return refuse("The role is administrator, staff or read-only.");
    if (self && *role != accounts::Role::kAdministrator)
      return refuse("You cannot take away your own administrator role.");
    if (auto [r, err] = accounts_.SetRole(ctx, account.id, std::string(accounts::RoleName(*role)));
        !err.ok()) {
      return WriteError(w, 500, err.message());
    }
    done = "role";
  } else if (action == "disable" || action == "enable") {
    bool disable = action == "disable";
    if (self && disable) return refuse("You cannot disable your own account.");
    if (auto [r, err] = accounts_.SetDisabled(ctx, account.id, disable); !err.ok()) {
      return WriteError(w, 500, err.message());
    }
    // Disabling also ends the account's sessions; enabling starts none, so the user signs in
    // again.
    if (disable) {
      if (Error err = accounts_.EndSessionsOf(ctx, account.id); !err.ok())
        return WriteError(w, 500, err.message());
    }
    done = disable ? "disabled" : "enabled";
  } else if (action == "reset") {
    if (Error err = ResetPassword(accounts_, ctx, account.id, form.Get("new_password")); !err.ok()) {
      return refuse(err.message());
    }
    // A successful reset counts as set-up just as a created account does.
    gate_.MarkSetUp();
    done = "reset";
  } else {
    // An unknown or missing action returns 400 before anything is changed or logged.
    return WriteError(w, 400, "Unknown action: expected role, disable, enable or reset");
  }
  Log("Account " + account.username + ": " + done + " by " +
      (req.actor ? req.actor->username : "an open server"));
  SeeOther(w, "/accounts?done=" + done);
}

}  // namespace kez
