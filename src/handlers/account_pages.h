// AccountPagesHandler: signing in and out, the bar that shows who is signed
// in (or warns that nobody needs to be), a user's own account page (their
// password, their API tokens) and the administrators' accounts page (make
// accounts, set roles, disable, reset passwords).
//
// Routes (server/routes.cc):
//   GET  /sign-in, POST /sign-in (username, password, next) → 303 with the
//        session cookie; a wrong name or password is one message for both
//   POST /sign-out → 303 to /sign-in, the session ended on the server
//   GET  /account/bar → the navbar's fragment
//   GET  /account, POST /account/password, POST /account/tokens (name, role),
//        POST /account/tokens/{id}/revoke
//   GET  /accounts, POST /accounts (username, first_name, last_name, role,
//        password), POST /accounts/{id} (action: role, disable, enable, reset)
// No reply, log line or error message carries a password, hash or token,
// except the one reply that shows a new API token to its owner.
#pragma once

#include <array>
#include <string_view>

#include "db/statements/accounts.h"
#include "handlers/sign_in_gate.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "pages/extra_pages.h"
#include "pages/template_manager.h"
#include "templates/value.h"

namespace kez {

class AccountPagesHandler {
 public:
  // `pages` holds PageKeys(); `tmpl` the navbar fragment.
  AccountPagesHandler(const AccountStatements& accounts, SignInGate& gate, const ExtraPages& pages,
                      const TemplateManager& tmpl)
      : accounts_(accounts), gate_(gate), pages_(pages), tmpl_(tmpl) {}

  // The page files this handler renders, for ExtraPages::Load.
  static const std::array<std::string_view, 3>& PageKeys();

  void SignInPage(http::Request& req, http::ResponseWriter& w);
  void SignIn(http::Request& req, http::ResponseWriter& w);
  void SignOut(http::Request& req, http::ResponseWriter& w);
  void Bar(http::Request& req, http::ResponseWriter& w);

  void AccountPage(http::Request& req, http::ResponseWriter& w);
  void ChangePassword(http::Request& req, http::ResponseWriter& w);
  void CreateToken(http::Request& req, http::ResponseWriter& w);
  void RevokeToken(http::Request& req, http::ResponseWriter& w);

  void AccountsPage(http::Request& req, http::ResponseWriter& w);
  void CreateAccount(http::Request& req, http::ResponseWriter& w);
  void UpdateAccount(http::Request& req, http::ResponseWriter& w);

 private:
  void Render(http::ResponseWriter& w, int status, std::string_view key, const templates::Map& data) const;
  void ShowAccount(const http::Request& req, http::ResponseWriter& w, int status, templates::Map data);
  void ShowAccounts(const http::Request& req, http::ResponseWriter& w, int status, templates::Map data);
  void StartSession(http::ResponseWriter& w, int32_t account_id, std::string* failure);
  // A throttled sign-in's refusal, when the name or address failed too often lately.
  bool Throttled(const http::Request& req, http::ResponseWriter& w, const std::string& username);

  const AccountStatements& accounts_;
  SignInGate& gate_;
  const ExtraPages& pages_;
  const TemplateManager& tmpl_;
};

}  // namespace kez
