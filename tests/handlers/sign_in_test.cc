// Sign-in against the real server: the routes as each kind of caller meets
// them before and after sign-in is set up (open mode; signed out; each role
// by session and by API token; a revoked token; a disabled account), with
// nothing stored by a refused request; sessions kept over a restart and
// ended by signing out or a new password; the sign-in form under hostile
// and repeated wrong input; and the signed-in user named on the documents
// they make. Accounts are made with kez-admin, as an administrator would.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "handlers/sale_office.h"
#include "support/command.h"
#include "support/live_server.h"

namespace kez {
namespace {

using testing::Fields;
using testing::HttpReply;
using testing::LiveServerTest;

// No real reply has status 2, so the value marks a case where any status from 200 to 299 passes;
// such a case also counts as a write in the stored-rows check.
constexpr int kAny2xx = 2;  // an expected status: any success

// Builds on the live server with kez-admin runs, account and token making, sign-in, and a wait for
// the server to notice that accounts exist.
class SignInTest : public LiveServerTest {
 protected:
  using AdminRun = testing::CommandRun;

  // Runs kez-admin over the test database with `input` as standard input.
  AdminRun Admin(const std::string& args, const std::string& input = "") {
    // Standard input goes through a file in the test temp directory named by process id and is fed
    // by shell redirection; the file is removed after the run.
    std::string input_file = ::testing::TempDir() + "/kez-admin-input-" + std::to_string(getpid());
    std::ofstream(input_file) << input;
    const auto& s = db_->server();
    // kez-admin is taken from the directory of the server binary.
    std::string admin = (std::filesystem::path(KEZ_SERVER_BINARY).parent_path() / "kez-admin").string();
    // The database connection reaches kez-admin through env variables, and 2>&1 merges its error
    // output into run.out, where the tests look for its messages.
    std::string command = "env DB_HOST='" + s.host + "' DB_PORT='" + s.port + "' DB_USER='" + s.user +
                          "' DB_PASSWORD='" + s.password + "' DB_NAME='" + db_->name() + "' '" + admin +
                          "' " + args + " < '" + input_file + "' 2>&1";
    AdminRun run = testing::RunCommand(command);
    std::filesystem::remove(input_file);
    return run;
  }

  void MakeAccount(const std::string& name, const std::string& role, const std::string& password) {
    // The password goes in on standard input followed by a newline, never on the command line.
    AdminRun run = Admin("create-user " + name + " --role " + role, password + "\n");
    ASSERT_EQ(run.status, 0) << run.out;
  }

  // The new token: the last line of kez-admin create-token.
  std::string MakeToken(const std::string& name, const std::string& token_name,
                        const std::string& role = "") {
    // Without a role the token takes whatever kez-admin gives by default; with one, --role is
    // added.
    AdminRun run = Admin("create-token " + name + " " + token_name + (role.empty() ? "" : " --role " + role));
    EXPECT_EQ(run.status, 0) << run.out;
    std::string out = run.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out.substr(out.rfind('\n') + 1);
  }

  HttpReply PostSignIn(const std::string& name, const std::string& password, const Fields& headers = {}) {
    // Name and password go into the body without percent encoding, so callers pass only values
    // that need none.
    return SendForm("POST", "/sign-in", "username=" + name + "&password=" + password, headers);
  }

  // The session cookie ("kez_session=...") of a successful sign-in.
  std::string SignIn(const std::string& name, const std::string& password) {
    HttpReply r = PostSignIn(name, password);
    EXPECT_EQ(r.status, 303) << r.body;
    std::string cookie = r.Header("Set-Cookie");
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("SameSite=Lax"), std::string::npos) << cookie;
    // Keeps only the name=value before the first ';', the form a Cookie header takes.
    return cookie.substr(0, cookie.find(';'));
  }

  // Sign-in takes effect within the server's one-second look at the database.
  void WaitForSignInRequired() {
    // Polls /customers up to 50 times at 100 ms, about five seconds; a 303 means the server now
    // sends callers to sign-in.
    for (int i = 0; i < 50; ++i) {
      if (Call("GET", "/customers").status == 303) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    FAIL() << "the server still answers without sign-in";
  }
};

// A label and the headers that caller sends; the label, with spaces turned to dashes, also names
// the rows that caller creates.
struct Caller {
  std::string label;
  Fields headers;
};

struct RouteCase {
  std::string method, target, body, content_type;
  bool partial;               // sent as htmx sends it
  std::vector<int> expected;  // one status per caller, in the callers' order
};

TEST_F(SignInTest, RoutesByRoleAndMode) {
  // Open mode: every route answers as it did before accounts existed, and
  // the pages carry the warning.
  EXPECT_EQ(Call("GET", "/customers").status, 200);
  // In open mode even the administrator's page answers without a session.
  EXPECT_EQ(Call("GET", "/accounts").status, 200);
  EXPECT_EQ(SendJSON("POST", "/api/v1/countries", R"({"name":"Open API"})").status, 201);
  EXPECT_NE(Call("GET", "/account/bar")
                .body.find("No sign-in is set up: anyone who can reach this server can change data"),
            std::string::npos);
  // Open mode is also written to the server log.
  EXPECT_NE(server_->Log().find("No sign-in is set up"), std::string::npos) << server_->Log();

  MakeAccount("boss", "administrator", "boss-password-1");
  MakeAccount("clerk", "staff", "clerk-password-1");
  MakeAccount("viewer", "read-only", "viewer-password-1");
  MakeAccount("leaver", "staff", "leaver-password-1");
  WaitForSignInRequired();
  std::string boss = SignIn("boss", "boss-password-1");
  std::string clerk = SignIn("clerk", "clerk-password-1");
  std::string viewer = SignIn("viewer", "viewer-password-1");
  std::string leaver = SignIn("leaver", "leaver-password-1");
  std::string clerk_token = MakeToken("clerk", "orders-feed");
  std::string viewer_token = MakeToken("viewer", "report");
  std::string boss_read_token = MakeToken("boss", "dashboard", "read-only");
  std::string leaver_token = MakeToken("leaver", "sync");
  std::string revoked_token = MakeToken("clerk", "old-feed");
  // A made token is expected to be 68 characters, the length later cut from the account page.
  ASSERT_EQ(revoked_token.size(), 68u);
  // Revoked by its owner on the account page; the leaver disabled by the administrator.
  std::string revoked_id = db_->Scalar("SELECT id FROM api_tokens WHERE name = 'old-feed'");
  // The revoke goes through the owner's session, not kez-admin.
  EXPECT_EQ(SendForm("POST", "/account/tokens/" + revoked_id + "/revoke", "", {{"Cookie", clerk}}).status,
            303);
  std::string leaver_id = db_->Scalar("SELECT id FROM accounts WHERE username = 'leaver'");
  EXPECT_EQ(SendForm("POST", "/accounts/" + leaver_id, "action=disable", {{"Cookie", boss}}).status, 303);

  // Eleven callers; each route below lists one expected status per caller, in this order.
  const std::vector<Caller> callers = {
      {"signed out", {}},
      {"read-only", {{"Cookie", viewer}}},
      {"staff", {{"Cookie", clerk}}},
      {"administrator", {{"Cookie", boss}}},
      {"staff token", {{"Authorization", "Bearer " + clerk_token}}},
      {"read-only token", {{"Authorization", "Bearer " + viewer_token}}},
      {"administrator's read-only token", {{"Authorization", "Bearer " + boss_read_token}}},
      {"revoked token", {{"Authorization", "Bearer " + revoked_token}}},
      {"disabled account", {{"Cookie", leaver}}},
      {"disabled account's token", {{"Authorization", "Bearer " + leaver_token}}},
      {"made-up cookie", {{"Cookie", "kez_session=" + std::string(64, 'a')}}},
  };
  // In the table below, pages send a caller who is out, revoked, disabled or unknown to sign-in
  // with 303 and writes or API calls answer 401, read-only roles and tokens get 403 on writes, so
  // the administrator's read-only token is held to its own role, only administrators reach
  // /accounts, unknown PDFs are 404 to everyone admitted, and health, sign-in and static files are
  // open to all.
  const std::string json = "application/json", form = "application/x-www-form-urlencoded";
  // Columns: out, ro, staff, admin, staff tok, ro tok, admin ro tok, revoked, disabled, disabled tok,
  // made-up.
  const RouteCase routes[] = {
      {"GET", "/customers", "", "", false, {303, 200, 200, 200, 200, 200, 200, 303, 303, 303, 303}},
      {"GET", "/api/v1/customers", "", "", false, {401, 200, 200, 200, 200, 200, 200, 401, 401, 401, 401}},
      {"POST",
       "/api/v1/countries",
       R"({"name":"API %s"})",
       json,
       false,
       {401, 403, 201, 201, 201, 403, 403, 401, 401, 401, 401}},
      {"POST",
       "/countries/add",
       "name=Form+%s",
       form,
       false,
       {401, 403, kAny2xx, kAny2xx, kAny2xx, 403, 403, 401, 401, 401, 401}},
      {"GET",
       "/countries/add?name=Get+%s",
       "",
       "",
       false,
       {303, 403, kAny2xx, kAny2xx, kAny2xx, 403, 403, 303, 303, 303, 303}},
      {"GET", "/api/recent-activity", "", "", true, {401, 200, 200, 200, 200, 200, 200, 401, 401, 401, 401}},
      {"GET", "/accounts", "", "", false, {303, 403, 403, 200, 403, 403, 403, 303, 303, 303, 303}},
      {"POST",
       "/accounts",
       "username=x&role=staff&password=long-enough-1",
       form,
       false,
       {401, 403, 403, 303, 403, 403, 403, 401, 401, 401, 401}},
      {"GET", "/pdf/none.pdf", "", "", false, {303, 404, 404, 404, 404, 404, 404, 303, 303, 303, 303}},
      {"GET", "/documents/pdf/999", "", "", false, {303, 404, 404, 404, 404, 404, 404, 303, 303, 303, 303}},
      {"GET", "/api/v1/health", "", "", false, {200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200}},
      {"GET", "/sign-in", "", "", false, {200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200}},
      {"GET", "/static/css/site.css", "", "", false, {200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200}},
  };
  // Collects, in request order, the country names expected to be stored, to compare with the table
  // at the end.
  std::vector<std::string> stored_expected;
  for (const auto& route : routes) {
    ASSERT_EQ(route.expected.size(), callers.size()) << route.target;
    for (size_t i = 0; i < callers.size(); ++i) {
      const Caller& caller = callers[i];
      std::string label = caller.label;
      // Dashes keep the label usable unescaped in a form body and a query, where a space would not
      // come through.
      for (char& c : label) c = c == ' ' ? '-' : c;
      std::string body = route.body, target = route.target;
      for (std::string* text : {&body, &target}) {
        // The first %s in body or target becomes the label, so each stored country names its
        // caller, e.g. "API staff-token".
        if (size_t at = text->find("%s"); at != std::string::npos) text->replace(at, 2, label);
      }
      SCOPED_TRACE(route.method + " " + target + " as " + caller.label);
      Fields headers = caller.headers;
      if (!route.content_type.empty()) headers.emplace_back("Content-Type", route.content_type);
      if (route.partial) headers.emplace_back("HX-Request", "true");
      HttpReply r = Call(route.method, target, body, headers);
      int want = route.expected[i];
      if (want == kAny2xx) {
        EXPECT_GE(r.status, 200) << r.body;
        EXPECT_LT(r.status, 300) << r.body;
      } else {
        EXPECT_EQ(r.status, want) << r.body;
      }
      // /api/recent-activity is sent as a partial request, so its 401 is checked for the
      // HX-Redirect to /sign-in, not the JSON error and Bearer challenge of the other API routes.
      bool api = target.starts_with("/api/") && !route.partial;
      if (r.status == 401 && api) {
        EXPECT_EQ(r.Header("Content-Type"), "application/json");
        EXPECT_EQ(r.Header("WWW-Authenticate"), "Bearer realm=\"kez\"");
      }
      if (r.status == 401 && route.partial) {
        EXPECT_EQ(r.Header("HX-Redirect"), "/sign-in");
      }
      // A redirected page request must send the caller to sign-in with a next parameter; /accounts
      // is left out of this check.
      if (r.status == 303 && route.method == "GET" && target != "/accounts") {
        EXPECT_EQ(r.Header("Location").rfind("/sign-in?next=", 0), 0u) << r.Header("Location");
      }
      if (r.status == 403) {
        // API refusals carry an "error" member, page refusals a text containing "can".
        EXPECT_NE(r.body.find(api ? "\"error\"" : "can"), std::string::npos) << r.body;
      }
      // Only country routes that were expected to succeed add a name; a refused caller must leave
      // none.
      bool wrote = (want == kAny2xx || want == 201) && target.find("countries") != std::string::npos;
      if (wrote) {
        // The prefix follows the route: the GET add route writes "Get ", the form route "Form ",
        // the API route "API ".
        stored_expected.push_back((route.method == "GET"              ? "Get "
                                   : route.target == "/countries/add" ? "Form "
                                                                      : "API ") +
                                  label);
      }
    }
  }
  // Nothing a refused request sent was stored.
  std::string want;
  for (const auto& name : stored_expected) want += (want.empty() ? "" : ",") + name;
  // The names ordered by id must equal the list joined with commas, so rows came in request order
  // and nothing else was stored; the open-mode row is left out.
  EXPECT_EQ(db_->Scalar("SELECT GROUP_CONCAT(name ORDER BY id) FROM countries WHERE name <> 'Open API'"),
            want);
  // Of all callers only the administrator made account x.
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM accounts WHERE username = 'x'"), "1")
      << "made once, by the administrator";
  // Tokens record their last use; none is stored in the clear.
  EXPECT_EQ(db_->Scalar("SELECT last_used IS NOT NULL FROM api_tokens WHERE name = 'orders-feed'"), "1");
  // The plain token must not be found as a stored hash.
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM api_tokens WHERE token_hash = '" + clerk_token + "'"), "0");
}

TEST_F(SignInTest, SessionsSurviveARestartAndEndOnTheServer) {
  MakeAccount("boss", "administrator", "boss-password-1");
  MakeAccount("clerk", "staff", "clerk-password-1");
  WaitForSignInRequired();
  std::string first = SignIn("clerk", "clerk-password-1");
  // Two sessions of one account, to tell ending one from ending all.
  std::string second = SignIn("clerk", "clerk-password-1");
  RestartServer();
  // The session still works after a restart, so it was kept outside the server process.
  EXPECT_EQ(Call("GET", "/customers", "", {{"Cookie", first}}).status, 200) << "kept over a restart";

  // Signing out ends that session on the server, whatever the browser keeps.
  HttpReply out = SendForm("POST", "/sign-out", "", {{"Cookie", first}});
  EXPECT_EQ(out.status, 303);
  // Max-Age=0 only asks the browser to drop the cookie; the next request shows the server itself
  // no longer accepts it.
  EXPECT_NE(out.Header("Set-Cookie").find("Max-Age=0"), std::string::npos);
  EXPECT_EQ(Call("GET", "/customers", "", {{"Cookie", first}}).status, 303);
  EXPECT_EQ(Call("GET", "/customers", "", {{"Cookie", second}}).status, 200) << "another session goes on";

  // A new password ends the other sessions; the one that changed it goes on under a new cookie.
  HttpReply changed = SendForm("POST", "/account/password",
                               "current_password=clerk-password-1&new_password=clerk-password-2"
                               "&confirm_password=clerk-password-2",
                               {{"Cookie", second}});
  ASSERT_EQ(changed.status, 303) << changed.body;
  // The reply to a password change carries a new session cookie, cut to name=value.
  std::string renewed = changed.Header("Set-Cookie").substr(0, changed.Header("Set-Cookie").find(';'));
  // The session that made the change is replaced too, so its old cookie is refused.
  EXPECT_EQ(Call("GET", "/customers", "", {{"Cookie", second}}).status, 303);
  EXPECT_EQ(Call("GET", "/customers", "", {{"Cookie", renewed}}).status, 200);
  // The old password no longer signs in.
  EXPECT_EQ(PostSignIn("clerk", "clerk-password-1").status, 401);
  SignIn("clerk", "clerk-password-2");
  // A wrong current password changes nothing.
  HttpReply wrong = SendForm("POST", "/account/password",
                             "current_password=nope-nope-nope&new_password=clerk-password-3"
                             "&confirm_password=clerk-password-3",
                             {{"Cookie", renewed}});
  // The refused change is checked by signing in with the unchanged second password.
  EXPECT_EQ(wrong.status, 400);
  SignIn("clerk", "clerk-password-2");

  // The idle time-out, as a setting.
  db_->Exec("UPDATE account_sessions SET last_seen = UTC_TIMESTAMP(6) - INTERVAL 2 HOUR");
  server_env_["SESSION_IDLE_TIMEOUT"] = "3600";
  RestartServer();
  EXPECT_EQ(Call("GET", "/customers", "", {{"Cookie", renewed}}).status, 303)
      << "idle for longer than allowed";
}

TEST_F(SignInTest, HostileAndRepeatedSignIns) {
  MakeAccount("boss", "administrator", "boss-password-1");
  MakeAccount("clerk", "staff", "clerk-password-1");
  WaitForSignInRequired();
  // 65 and 1025 characters; both must be refused with 400 before any password check.
  const std::string long_name(65, 'a'), long_password(1025, 'p');
  struct Case {
    std::string what, body;
    Fields headers;
    int status;
  } cases[] = {
      {"from another site's page",
       "username=boss&password=boss-password-1",
       {{"Sec-Fetch-Site", "cross-site"}, {"Origin", "http://evil.example"}},
       403},
      {"no password", "username=boss", {}, 400},
      {"no name", "password=boss-password-1", {}, 400},
      {"a name longer than any", "username=" + long_name + "&password=boss-password-1", {}, 400},
      {"a password longer than any", "username=boss&password=" + long_password, {}, 400},
      {"a malformed form", "username=boss&password=%zz", {}, 400},
      {"a wrong password", "username=boss&password=secret-guess-1", {}, 401},
      {"an unknown name", "username=nobody&password=secret-guess-2", {}, 401},
  };
  std::string wrong_message;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HttpReply r = SendForm("POST", "/sign-in", c.body, c.headers);
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_FALSE(r.HasHeader("Set-Cookie"));
    EXPECT_EQ(r.body.find("boss-password-1"), std::string::npos);
    EXPECT_EQ(r.body.find("secret-guess"), std::string::npos) << "a password is never echoed";
    if (c.status == 401) {
      size_t at = r.body.find("notification");
      std::string message = r.body.substr(at, r.body.find("</div>", at) - at);
      // The first 401 message is kept and every later one must equal it, so a known and an unknown
      // name read the same.
      if (wrong_message.empty()) wrong_message = message;
      EXPECT_EQ(message, wrong_message) << "the reply does not tell whether the account exists";
    }
  }
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM account_sessions"), "0");
  // Only the wrong password and the unknown name count as failures; malformed, cross-site and
  // oversized requests are refused before a try is recorded.
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM sign_in_failures"), "2") << "only the two real tries count";

  // Repeated failures for one name slow it down, even with the right password at last.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(PostSignIn("boss", "secret-guess-" + std::to_string(i)).status, 401);
  HttpReply throttled = PostSignIn("boss", "boss-password-1");
  EXPECT_EQ(throttled.status, 429) << throttled.body;
  EXPECT_NE(throttled.Header("Retry-After"), "");
  EXPECT_FALSE(throttled.HasHeader("Set-Cookie"));
  // Another account from the same address is not held up.
  SignIn("clerk", "clerk-password-1");

  // Nothing secret reaches the log.
  std::string log = server_->Log();
  // $argon2id is the prefix of an encoded Argon2id hash, so no stored hash reached the log either.
  for (std::string_view secret : {"boss-password-1", "secret-guess", "clerk-password-1", "$argon2id"}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in the log:\n" << log;
  }
  // Failures are logged under the account's name, and an unknown name without it.
  EXPECT_NE(log.find("Failed sign-in for account boss"), std::string::npos) << log;
  EXPECT_NE(log.find("Failed sign-in for an unknown name"), std::string::npos) << log;
}

TEST_F(SignInTest, AccountRoutesRefuseHostileInput) {
  MakeAccount("boss", "administrator", "boss-password-1");
  MakeAccount("viewer", "read-only", "viewer-password-1");
  WaitForSignInRequired();
  std::string boss = SignIn("boss", "boss-password-1");
  const Fields kViewer{{"Cookie", SignIn("viewer", "viewer-password-1")}};
  // boss's valid cookie sent with cross-site fetch headers; these requests must be refused with
  // 403 all the same.
  const Fields kElsewhere{
      {"Cookie", boss}, {"Sec-Fetch-Site", "cross-site"}, {"Origin", "http://evil.example"}};
  const Fields kOwn{{"Cookie", boss}};
  const std::string long_password(1025, 'p');
  struct Case {
    std::string what, target, body;
    Fields headers;
    int status;
  } cases[] = {
      {"a token made from another site", "/account/tokens", "name=planted&role=staff", kElsewhere, 403},
      {"a password set from another site", "/account/password",
       "current_password=boss-password-1&new_password=planted-pass-1&confirm_password=planted-pass-1",
       kElsewhere, 403},
      {"an account made from another site", "/accounts",
       "username=planted&role=administrator&password=planted-pass-1", kElsewhere, 403},
      {"a token without a name", "/account/tokens", "name=&role=staff", kOwn, 400},
      {"a token name too long", "/account/tokens", "name=" + std::string(101, 'n') + "&role=staff", kOwn,
       400},
      {"a token of an unknown role", "/account/tokens", "name=x&role=owner", kOwn, 400},
      {"a token above its account's role", "/account/tokens", "name=x&role=staff", kViewer, 400},
      {"a malformed token form", "/account/tokens", "name=%zz&role=staff", kOwn, 400},
      {"a new password too long", "/account/password",
       "current_password=boss-password-1&new_password=" + long_password +
           "&confirm_password=" + long_password,
       kOwn, 400},
      {"a new password too short", "/account/password",
       "current_password=boss-password-1&new_password=short&confirm_password=short", kOwn, 400},
      {"an account name with a quote", "/accounts", "username=a'b&role=staff&password=planted-pass-1", kOwn,
       400},
      {"an account of an unknown role", "/accounts", "username=ab&role=root&password=planted-pass-1", kOwn,
       400},
      {"an unknown action", "/accounts/1", "action=drop", kOwn, 400},
      {"disabling oneself", "/accounts/1", "action=disable", kOwn, 400},
      {"a token revoked that is not there", "/account/tokens/999/revoke", "", kOwn, 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HttpReply r = SendForm("POST", c.target, c.body, c.headers);
    EXPECT_EQ(r.status, c.status) << r.body;
    // No refusal carries a token, which starts "kez_" as the one made below, an Argon2 hash or the
    // long password.
    EXPECT_EQ(r.body.find("kez_"), std::string::npos) << "no token in a refusal";
    EXPECT_EQ(r.body.find("$argon2"), std::string::npos) << "no hash in a refusal";
    EXPECT_EQ(r.body.find(long_password), std::string::npos);
  }
  // The refusals stored nothing: no token, no third account, none disabled.
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM api_tokens"), "0");
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM accounts"), "2");
  EXPECT_EQ(db_->Scalar("SELECT SUM(disabled) FROM accounts"), "0");
  // boss still signs in with the first password, so no refusal changed it.
  SignIn("boss", "boss-password-1");

  // A token made on the page is shown once and works at once.
  HttpReply made = SendForm("POST", "/account/tokens", "name=feed&role=read-only", kOwn);
  ASSERT_EQ(made.status, 201) << made.body;
  size_t at = made.body.find("kez_");
  ASSERT_NE(at, std::string::npos) << made.body;
  // The token is cut as 68 characters from its "kez_" start.
  std::string token = made.body.substr(at, 68);
  EXPECT_EQ(Call("GET", "/api/v1/customers", "", {{"Authorization", "Bearer " + token}}).status, 200);
  // The account page does not show the token again.
  EXPECT_EQ(Call("GET", "/account", "", kOwn).body.find(token), std::string::npos) << "shown only once";
}

TEST_F(SignInTest, TheSignedInUserMakesTheDocument) {
  db_->Exec(testing::SaleOfficeSql("Pumps"));
  MakeAccount("boss", "administrator", "boss-password-1");
  MakeAccount("clerk", "staff", "clerk-password-1");
  WaitForSignInRequired();
  std::string clerk_user = db_->Scalar("SELECT user_id FROM accounts WHERE username = 'clerk'");
  // Each account has a users row of the same username, which accounts.user_id points to.
  EXPECT_EQ(db_->Scalar("SELECT username FROM users WHERE id = " + clerk_user), "clerk");
  std::string token = MakeToken("clerk", "feed");
  // The body names Jo (user 1); the token is the clerk's.
  HttpReply made = Call("POST", "/api/v1/enquiries/3/quotes", R"({"user_id":1})",
                        {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token}});
  ASSERT_EQ(made.status, 201) << made.body;
  EXPECT_EQ(db_->Scalar("SELECT user_id FROM documents ORDER BY id DESC LIMIT 1"), clerk_user);
  // The form offers the signed-in user alone.
  std::string options = Call("GET", "/document_desk/user_options", "",
                             {{"Cookie", SignIn("clerk", "clerk-password-1")}, {"HX-Request", "true"}})
                            .body;
  // The options list holds the clerk's own user id and no other name or choice prompt.
  EXPECT_NE(options.find("value=\"" + clerk_user + "\""), std::string::npos) << options;
  EXPECT_EQ(options.find("Jo"), std::string::npos) << options;
  EXPECT_EQ(options.find("Choose your name"), std::string::npos) << options;
}

TEST_F(SignInTest, KezAdminCommands) {
  struct Case {
    std::string what, args, input;
    int status;
    std::string says;
  } cases[] = {
      {"a short password", "create-user boss --role administrator", "short\n", 1, "at least 10"},
      {"an unknown role", "create-user boss --role owner", "long-enough-1\n", 1,
       "administrator, staff or read-only"},
      {"a name with a space", "create-user 'a b' --role staff", "long-enough-1\n", 1, "only letters"},
      {"no role", "create-user boss", "long-enough-1\n", 2, "usage"},
      {"the administrator", "create-user boss --role administrator", "long-enough-1\n", 0,
       "Made account boss"},
      {"the same name again", "create-user BOSS --role staff", "long-enough-2\n", 1, "already an account"},
      {"a token of nobody", "create-token nobody feed", "", 1, "no account named nobody"},
      {"a reset of nobody", "reset-password nobody", "long-enough-2\n", 1, "no account named nobody"},
      {"a reset", "reset-password boss", "long-enough-2\n", 0, "reset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AdminRun run = Admin(c.args, c.input);
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    // A password is never printed back, whether refused or accepted.
    EXPECT_EQ(run.out.find("long-enough"), std::string::npos) << "a password is never printed";
  }
  // After the cases boss exists, so sign-in becomes required.
  WaitForSignInRequired();
  // The reset replaced long-enough-1.
  EXPECT_EQ(PostSignIn("boss", "long-enough-1").status, 401);
  SignIn("boss", "long-enough-2");
  // The last administrator, disabled by hand in the database, gets back in by a reset.
  db_->Exec("UPDATE accounts SET disabled = 1");
  EXPECT_EQ(PostSignIn("boss", "long-enough-2").status, 401);
  // The reset lets boss in again, as the sign-in below shows.
  ASSERT_EQ(Admin("reset-password boss", "long-enough-3\n").status, 0);
  SignIn("boss", "long-enough-3");
  // The token alone on the last line works as a bearer token.
  std::string token = MakeToken("boss", "feed");
  EXPECT_EQ(Call("GET", "/api/v1/customers", "", {{"Authorization", "Bearer " + token}}).status, 200);
}

}  // namespace
}  // namespace kez
