// The history of changes against the real server: writes through the JSON
// API and through the pages' forms record who made them (the signed-in user,
// the API token's account, nobody in open mode) with each field's old and
// new value; a refused write records nothing; connections shared between
// requests never pass one request's account (or a restoration) on to the
// next; a change, a deleted line item and a deleted address are put back,
// and a restore that would conflict says why; read-only accounts read the
// history and cannot put anything back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "handlers/sale_office.h"
#include "support/live_server.h"

namespace kez {
namespace {

using nlohmann::json;
using testing::Fields;
using testing::HttpReply;
using testing::LiveServerTest;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class HistoryTest : public LiveServerTest {
 protected:
  void SetUp() override {
    LiveServerTest::SetUp();
    db_->Exec(testing::SaleOfficeSql("Gauges for the plant"));
  }

  // Runs kez-admin over the test database, `input` as its standard input.
  std::string Admin(const std::string& args, const std::string& input = "") {
    std::string input_file = ::testing::TempDir() + "/kez-history-admin-" + std::to_string(getpid());
    std::ofstream(input_file) << input;
    const auto& s = db_->server();
    std::string admin = (std::filesystem::path(KEZ_SERVER_BINARY).parent_path() / "kez-admin").string();
    std::string command = "env DB_HOST='" + s.host + "' DB_PORT='" + s.port + "' DB_USER='" + s.user +
                          "' DB_PASSWORD='" + s.password + "' DB_NAME='" + db_->name() + "' '" + admin +
                          "' " + args + " < '" + input_file + "' 2>&1";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args << ": " << out;
    std::filesystem::remove(input_file);
    return out;
  }

  // The session cookie of a newly made account.
  std::string Account(const std::string& name, const std::string& role) {
    Admin("create-user " + name + " --role " + role, name + "-password-1\n");
    for (int i = 0; i < 50 && Call("GET", "/customers").status != 303; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    HttpReply r = SendForm("POST", "/sign-in", "username=" + name + "&password=" + name + "-password-1");
    EXPECT_EQ(r.status, 303) << r.body;
    std::string cookie = r.Header("Set-Cookie");
    return cookie.substr(0, cookie.find(';'));
  }

  std::string Token(const std::string& name) {
    std::string out = Admin("create-token " + name + " feed");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out.substr(out.rfind('\n') + 1);
  }

  // Who reads the history once sign-in is set up.
  Fields reader_;

  json History(const std::string& record) { return History(record, reader_); }
  json History(const std::string& record, const Fields& headers) {
    HttpReply r = Call("GET", "/api/v1/history/" + record, "", headers);
    EXPECT_EQ(r.status, 200) << record << ": " << r.body;
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
    json parsed = json::parse(r.body, nullptr, false);
    EXPECT_TRUE(parsed.is_array()) << r.body;
    return parsed.is_array() ? parsed : json::array();
  }

  // The newest change of the record, {} when there is none.
  json Newest(const std::string& record) {
    json all = History(record);
    return all.empty() ? json::object() : all[0];
  }

  // The old and new values of `field` in a change, as "old -> new" (null as "NULL").
  static std::string FieldChange(const json& change, const std::string& field) {
    if (!change.contains("fields")) return "(no fields)";
    auto text = [](const json& v) { return v.is_null() ? std::string("NULL") : v.get<std::string>(); };
    for (const json& f : change["fields"]) {
      if (f["field"] == field) return text(f["old"]) + " -> " + text(f["new"]);
    }
    return "(" + field + " unchanged)";
  }

  std::string Count(const std::string& where) {
    return db_->Scalar("SELECT COUNT(*) FROM change_history WHERE " + where);
  }

  int NewQuote(const Fields& who) {
    Fields headers = who;
    headers.emplace_back("HX-Request", "true");
    HttpReply r = SendForm("POST", "/sales/enquiry/3/quote", "user_id=1", headers);
    std::string to = r.Header("HX-Redirect");
    EXPECT_EQ(to.rfind("/documents/view/", 0), 0u) << r.status << " " << r.body;
    return to.empty() ? 0 : std::stoi(to.substr(to.rfind('/') + 1));
  }
};

TEST_F(HistoryTest, OpenModeRecordsNobodyAndARefusedWriteNothing) {
  ASSERT_EQ(SendJSON("PUT", "/api/v1/customers/5", R"({"name":"Riverland Water Co","country_id":1})").status,
            204);
  json change = Newest("customers/5");
  // The reply's shape: every change with these members, values as text.
  EXPECT_EQ(change["what"], "changed");
  EXPECT_TRUE(change["who"].is_null()) << change;
  EXPECT_EQ(change["table"], "customers");
  EXPECT_EQ(change["record"], "5");
  EXPECT_TRUE(change["id"].is_string() && change["when"].is_string()) << change;
  EXPECT_EQ(change["when"].get<std::string>().back(), 'Z');
  EXPECT_EQ(FieldChange(change, "name"), "Riverland Water -> Riverland Water Co");
  // Fields that kept their value are not listed.
  EXPECT_EQ(FieldChange(change, "created"), "(created unchanged)");
  EXPECT_EQ(History("customers/5").back()["what"], "created");

  // Refused writes: a name longer than the column, a line price that is no number.
  const std::string before = Count("1");
  EXPECT_EQ(SendJSON("PUT", "/api/v1/customers/5", "{\"name\":\"" + std::string(300, 'x') + "\"}").status,
            400);
  EXPECT_EQ(SendJSON("PUT", "/api/v1/customers/5", "{\"name\":").status, 400);
  EXPECT_NE(SendJSON("POST", "/api/v1/line-items", R"({"document_id":1,"item_number":"x"})").status / 100, 2);
  EXPECT_EQ(Count("1"), before);

  // Tables without a history, and the history itself, which only grows.
  HttpReply unknown = Call("GET", "/api/v1/history/account_sessions/1");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.body, "{\"error\":\"No history is kept for \\\"account_sessions\\\".\"}\n");
  testing::ExpectTextError(Call("GET", "/history/change_history/1"), 404,
                           "No history is kept for \"change_history\".");
  EXPECT_EQ(Call("GET", "/api/v1/history/customers/77").body, "[]\n");
}

TEST_F(HistoryTest, WritesRecordTheirActorAndCanBePutBack) {
  const std::string boss = Account("boss", "administrator");
  const std::string clerk = Account("clerk", "staff");
  const std::string viewer = Account("viewer", "read-only");
  const std::string boss_token = Token("boss");
  const Fields as_boss_token{{"Authorization", "Bearer " + boss_token}};
  const Fields as_clerk{{"Cookie", clerk}};
  const Fields as_viewer{{"Cookie", viewer}};
  const Fields htmx_clerk{{"Cookie", clerk}, {"HX-Request", "true"}};
  reader_ = as_clerk;

  const int quote = NewQuote(as_clerk);
  ASSERT_GT(quote, 0);
  const std::string doc = "/sales/document/" + std::to_string(quote);
  ASSERT_EQ(SendForm("POST", doc + "/lines", "title=Buffer&quantity=2&unit_price=12", htmx_clerk).status,
            200);
  const std::string line = db_->Scalar("SELECT MAX(id) FROM line_items");

  // Each write, one after another on the server's shared connections, by
  // alternating callers: each change names its own.
  struct Write {
    std::string label;
    Fields who;
    std::string method, target, body, content_type;
    std::string record, field, change, username;
  };
  const Write writes[] = {
      {"page form, signed in", htmx_clerk, "POST", "/addresses/edit/11",
       "name=Depot&address=1 Dock Road&city=Berri&customer_id=5&type=both&postcode=5343&country_id=1",
       "application/x-www-form-urlencoded", "addresses/11", "name", "Head office -> Depot", "clerk"},
      {"JSON, API token", as_boss_token, "PUT", "/api/v1/customers/5", R"({"name":"Riverland Water Co"})",
       "application/json", "customers/5", "name", "Riverland Water -> Riverland Water Co", "boss"},
      {"JSON, signed in", as_clerk, "PUT", "/api/v1/customers/5", R"({"name":"RW"})", "application/json",
       "customers/5", "name", "Riverland Water Co -> RW", "clerk"},
      {"JSON, API token again", as_boss_token, "PUT", "/api/v1/customers/5", R"({"name":"RW2"})",
       "application/json", "customers/5", "name", "RW -> RW2", "boss"},
      {"sale page line price", htmx_clerk, "POST", doc + "/lines/" + line,
       "title=Buffer&quantity=2&unit_price=15", "application/x-www-form-urlencoded", "line_items/" + line,
       "gross_unit_price", "12.00 -> 15.00", "clerk"},
  };
  for (const Write& w : writes) {
    Fields headers = w.who;
    headers.emplace_back("Content-Type", w.content_type);
    HttpReply r = Call(w.method, w.target, w.body, headers);
    ASSERT_EQ(r.status / 100, 2) << w.label << ": " << r.body;
    json change = Newest(w.record);
    EXPECT_EQ(change["what"], "changed") << w.label;
    EXPECT_EQ(change["who"], w.username) << w.label << ": " << change;
    EXPECT_EQ(FieldChange(change, w.field), w.change) << w.label << ": " << change;
  }

  // The document's panel holds its lines' changes; the customer's its addresses'.
  HttpReply panel = Call("GET", "/history/documents/" + std::to_string(quote), "", htmx_clerk);
  EXPECT_TRUE(Has(panel.body, "Line item " + line)) << panel.body;
  EXPECT_TRUE(Has(panel.body, "Put back")) << panel.body;
  EXPECT_TRUE(Has(Call("GET", "/history/customers/5", "", as_clerk).body, "Address 11"));

  // Read-only: reads the history, is offered no button, and is refused one.
  HttpReply viewer_panel = Call("GET", "/history/customers/5", "", as_viewer);
  EXPECT_EQ(viewer_panel.status, 200);
  EXPECT_TRUE(Has(viewer_panel.body, "Depot")) << viewer_panel.body;
  EXPECT_FALSE(Has(viewer_panel.body, "Put back")) << viewer_panel.body;
  EXPECT_EQ(History("customers/5", as_viewer).size(), History("customers/5").size());
  const std::string address_change = Newest("addresses/11")["id"];
  Fields viewer_post = as_viewer;
  viewer_post.emplace_back("HX-Request", "true");
  EXPECT_EQ(SendForm("POST", "/history/changes/" + address_change + "/restore", "", viewer_post).status, 403);
  EXPECT_EQ(Call("POST", "/api/v1/history/changes/" + address_change + "/restore", "", as_viewer).status,
            403);
  EXPECT_EQ(Call("GET", "/api/v1/history/accounts/1", "", as_viewer).status, 403);
  EXPECT_EQ(db_->Scalar("SELECT name FROM addresses WHERE id = 11"), "Depot");

  // A field put back from the page: the value returns, recorded as restored by its user.
  HttpReply put = SendForm("POST", "/history/changes/" + address_change + "/restore", "", htmx_clerk);
  EXPECT_EQ(put.status, 200) << put.body;
  EXPECT_EQ(put.Header("HX-Refresh"), "true");
  EXPECT_EQ(db_->Scalar("SELECT name FROM addresses WHERE id = 11"), "Head office");
  json restored = Newest("addresses/11");
  EXPECT_EQ(restored["what"], "restored");
  EXPECT_EQ(restored["who"], "clerk");
  EXPECT_EQ(FieldChange(restored, "name"), "Depot -> Head office");
  // The next write on that connection is an ordinary change again.
  Fields clerk_json = as_clerk;
  clerk_json.emplace_back("Content-Type", "application/json");
  ASSERT_EQ(Call("PUT", "/api/v1/addresses/11", R"({"name":"Yard","customer_id":5})", clerk_json).status,
            204);
  EXPECT_EQ(Newest("addresses/11")["what"], "changed");

  // A deleted line item comes back whole, under its own id; once only.
  ASSERT_EQ(SendForm("POST", doc + "/lines/" + line + "/delete", "", htmx_clerk).status, 200);
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM line_items WHERE id = " + line), "0");
  json deleted = Newest("line_items/" + line);
  EXPECT_EQ(deleted["what"], "deleted");
  const std::string deletion = deleted["id"];
  HttpReply back = Call("POST", "/api/v1/history/changes/" + deletion + "/restore", "", as_boss_token);
  EXPECT_EQ(back.status, 200) << back.body;
  EXPECT_EQ(back.body, "{\"restored\":\"" + deletion + "\"}\n");
  EXPECT_EQ(
      db_->Scalar(
          "SELECT CONCAT(title, '|', gross_unit_price, '|', document_id) FROM line_items WHERE id = " + line),
      "Buffer|15.00|" + std::to_string(quote));
  EXPECT_EQ(Newest("line_items/" + line)["what"], "restored");
  EXPECT_EQ(Newest("line_items/" + line)["who"], "boss");

  // A deleted address, put back from the customer's panel.
  ASSERT_EQ(Call("DELETE", "/api/v1/addresses/11", "", as_clerk).status, 204);
  const std::string address_deletion = Newest("addresses/11")["id"];
  EXPECT_EQ(SendForm("POST", "/history/changes/" + address_deletion + "/restore", "", htmx_clerk).status,
            200);
  EXPECT_EQ(db_->Scalar("SELECT name FROM addresses WHERE id = 11"), "Yard");

  // Conflicts answer why, and change nothing.
  const std::string customer_change = Newest("customers/6").value("id", "");
  ASSERT_EQ(Call("PUT", "/api/v1/customers/6", R"({"name":"Murray Mills Ltd"})", clerk_json).status, 204);
  const std::string rename = Newest("customers/6")["id"];
  ASSERT_EQ(Call("DELETE", "/api/v1/customers/6", "", as_clerk).status, 204);
  struct Conflict {
    std::string change, message;
  };
  const Conflict conflicts[] = {
      {deletion, "This record is already back."},
      {rename, "This record has been deleted since: put the record back first."},
      {customer_change, "Only a change or a deletion can be put back."},
  };
  for (const Conflict& c : conflicts) {
    const std::string count = Count("1");
    HttpReply api = Call("POST", "/api/v1/history/changes/" + c.change + "/restore", "", as_boss_token);
    EXPECT_EQ(api.status, 409) << c.message << ": " << api.body;
    EXPECT_EQ(json::parse(api.body, nullptr, false).value("error", ""), c.message) << api.body;
    HttpReply page = SendForm("POST", "/history/changes/" + c.change + "/restore", "", htmx_clerk);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(Has(page.body, c.message)) << page.body;
    EXPECT_EQ(Count("1"), count) << c.message;
  }
  testing::ExpectTextError(SendForm("POST", "/history/changes/99999/restore", "", as_clerk), 404,
                           "No such change.");
  testing::ExpectTextError(SendForm("POST", "/history/changes/1x/restore", "", as_clerk), 404,
                           "No such change.");
}

}  // namespace
}  // namespace kez
