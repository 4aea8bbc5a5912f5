// The request and reply rules that every handler object shares, exercised
// through the customer routes of the running server.
#include <gtest/gtest.h>

#include "support/live_server.h"

namespace kez {
namespace {

using testing::ExpectTextError;
using testing::LiveServerTest;

// Adds customers straight through the database and counts the objects in list replies, for tests
// that drive the customer routes.
class SharedRulesTest : public LiveServerTest {
 protected:
  // Inserts n customers named "Customer 001" upward in one batch, all with category and country 1;
  // the tests rely on customer i getting id i, so id 7 is "Customer 007".
  void AddCustomers(int n) {
    std::string sql;
    for (int i = 1; i <= n; ++i) {
      char name[32];
      // %03d pads to three digits, so the names follow id order up to 999 and each is found by
      // exact text.
      std::snprintf(name, sizeof name, "Customer %03d", i);
      sql +=
          "INSERT INTO customers (name, trading_name, created, notes, discount_pricing_policies, "
          "payment_terms, customer_category_id, url, country_id) VALUES ('" +
          std::string(name) + "', '', NOW(), '', '', '', 1, '', 1);";
    }
    db_->Exec(sql);
  }
  // Number of objects in a JSON array reply.
  static int Count(const std::string& json) {
    int n = 0;
    // Counts each occurrence of {"id": in the body, so it holds only while every listed object
    // starts with its id member.
    for (size_t p = json.find("{\"id\":"); p != std::string::npos; p = json.find("{\"id\":", p + 1)) ++n;
    return n;
  }
};

TEST_F(SharedRulesTest, PathIdsParseAsSignedDecimals) {
  AddCustomers(7);
  // Each id with the status it must get: a sign and leading zeros are accepted ("+7" and "007"
  // reach customer 7), "-0007" parses as -7 and finds nothing, the 32-bit bounds 2147483647 and
  // -2147483648 parse and find nothing, and any other character or a value outside that range
  // (2147483648) is refused with 400.
  struct Case {
    std::string id;
    int status;
  } cases[] = {{"7", 200},           {"+7", 200},
               {"007", 200},         {"-0007", 404},
               {"abc", 400},         {"7.0", 400},
               {"0x7", 400},         {"7a", 400},
               {"%207", 400},        {"99999999999", 400},
               {"2147483647", 404},  {"2147483648", 400},
               {"-2147483648", 404}, {"99999999999999999999999", 400}};
  for (const auto& c : cases) {
    auto r = GetJSON("/api/v1/customers/" + c.id);
    EXPECT_EQ(r.status, c.status) << c.id << ": " << r.body;
    if (c.status == 200) {
      EXPECT_NE(r.body.find("\"name\":\"Customer 007\""), std::string::npos) << c.id;
    }
    // The error text tells a refused id apart from one that parsed but matched no row.
    if (c.status == 400) ExpectTextError(r, 400, "Invalid customer ID");
    if (c.status == 404) ExpectTextError(r, 404, "Customer not found");
  }
}

TEST_F(SharedRulesTest, PagingByLimitAndOffset) {
  AddCustomers(60);
  // Sixty rows: an empty or unparsable limit falls back to 50 from the start, a limit of 0 gives
  // none, %2B decodes to "+" and so reads as 5, offset 010 reads as decimal 10 so the first row is
  // Customer 011, and a limit too large for the range returns all 60.
  struct Case {
    std::string query;
    int status, rows;
    std::string first;
  } cases[] = {
      {"", 200, 50, "Customer 001"},
      {"?limit=abc", 200, 50, "Customer 001"},
      {"?limit=", 200, 50, "Customer 001"},
      {"?limit=0", 200, 0, ""},
      {"?limit=5&offset=10", 200, 5, "Customer 011"},
      {"?limit=%2B5&offset=010", 200, 5, "Customer 011"},
      // "+" in a query string is a blank, so this limit does not parse.
      {"?limit=+5", 200, 50, "Customer 001"},
      {"?offset=x&limit=3", 200, 3, "Customer 001"},
      {"?limit=99999999999", 200, 60, "Customer 001"},
      // Handed to the database unchanged; MariaDB reads it as a huge offset.
      {"?offset=-1", 200, 0, ""},
  };
  for (const auto& c : cases) {
    auto r = GetJSON("/api/v1/customers" + c.query);
    EXPECT_EQ(r.status, c.status) << c.query << ": " << r.body;
    if (c.status != 200) continue;
    // Every successful list reply is JSON.
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
    EXPECT_EQ(Count(r.body), c.rows) << c.query;
    if (!c.first.empty()) {
      EXPECT_NE(r.body.find(c.first), std::string::npos) << c.query;
    }
  }
  // An offset past the last row answers an empty array.
  EXPECT_EQ(GetJSON("/api/v1/customers?offset=100").body, "[]\n");
}

TEST_F(SharedRulesTest, CreateReadsFormThenJSONOnTop) {
  // A plain form: empty abn is NULL, category and country 1.
  auto r = SendForm("POST", "/customers", "name=Acme+%26+Co&abn=&notes=n1&name=Second");
  ASSERT_EQ(r.status, 201) << r.body;
  EXPECT_EQ(r.body, "{\"id\":1}\n");
  EXPECT_EQ(
      db_->Scalar(
          "SELECT CONCAT(name,'|',IFNULL(abn,'NULL'),'|',customer_category_id,'|',country_id,'|',notes) FROM "
          "customers WHERE id=1"),
      "Acme & Co|NULL|1|1|n1");

  // JSON on top of the form: keys present replace, absent keep the form's values.
  r = SendJSON("POST", "/api/v1/customers?name=FromQuery&url=u",
               R"({"country_id":13,"abn":{"String":"12","Valid":true}})");
  ASSERT_EQ(r.status, 201) << r.body;
  EXPECT_EQ(db_->Scalar("SELECT CONCAT(name,'|',abn,'|',customer_category_id,'|',country_id,'|',url) FROM "
                        "customers WHERE id=2"),
            "FromQuery|12|1|13|u");

  // application/json with a charset is a form: the JSON body is not read.
  r = Call("POST", "/customers?name=Q", R"({"name":"J"})",
           {{"Content-Type", "application/json; charset=utf-8"}});
  ASSERT_EQ(r.status, 201) << r.body;
  EXPECT_EQ(db_->Scalar("SELECT name FROM customers WHERE id=3"), "Q");
}

TEST_F(SharedRulesTest, BadBodiesAreRefusedWithTheReadersMessage) {
  struct Case {
    // Each body fails in one reader: a bad percent escape in the body or the query, an unknown
    // content type, an empty JSON body, a member of the wrong type, truncated JSON, nesting a
    // thousand deep, and bytes that are not UTF-8.
    std::string content_type, target, body;
  } cases[] = {
      {"application/x-www-form-urlencoded", "/customers", "name=%zz"},
      {"application/x-www-form-urlencoded", "/customers?x=%", "name=a"},
      {"bogus", "/customers", "name=a"},
      {"application/json", "/customers", ""},
      {"application/json", "/customers", "{\"name\": 5}"},
      {"application/json", "/customers", "[1,2"},
      {"application/json", "/customers", std::string(1000, '[') + std::string(1000, ']')},
      {"application/json", "/customers", "{\"name\":\"\xff\xfe\"}"},
  };
  for (const auto& c : cases) {
    auto r = Call("POST", c.target, c.body, {{"Content-Type", c.content_type}});
    EXPECT_EQ(r.status, 400) << c.content_type << " " << c.body.substr(0, 40) << ": " << r.body;
    EXPECT_EQ(r.Header("Content-Type"), "text/plain; charset=utf-8");
  }
  // None of the refused bodies left a row.
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM customers"), "0");
  // A form body over 10 MiB.
  auto big = SendForm("POST", "/customers", "name=" + std::string(10 * 1024 * 1024, 'a'));
  ExpectTextError(big, 400, "http: POST too large");
}

TEST_F(SharedRulesTest, BrokenRequestsLeaveTheServerUsable) {
  // A body cut short by a client that leaves.
  {
    testing::HttpClient c(server_->port());
    ASSERT_TRUE(
        c.WriteRaw("POST /api/v1/customers HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                   "Content-Length: 100\r\n\r\n{\"name\":"));
  }
  // Numbers that do not fit, repeated members: refused or settled, never stored wrapped.
  EXPECT_EQ(SendJSON("POST", "/api/v1/customers", R"({"country_id":99999999999})").status, 400);
  EXPECT_EQ(SendJSON("POST", "/api/v1/customers", R"({"country_id":1e3})").status, 400);
  // A repeated member and text after the object are accepted and store one customer; which name
  // wins is not checked here.
  EXPECT_EQ(SendJSON("POST", "/api/v1/customers", R"({"name":"a","name":"b"} trailing)").status, 201);
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM customers"), "1");
  // Later requests still succeed, so the cut-short connection left the server working.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(GetJSON("/api/v1/customers").status, 200);
}

// Only the exact value "true" makes a partial request: then a create answers 201 with an empty
// body and an HX-Redirect to the new row, while "True" gets the ordinary JSON id reply.
TEST_F(SharedRulesTest, PartialRequestsAreOnlyExactlyTrue) {
  auto r = SendForm("POST", "/customers", "name=A", {{"HX-Request", "true"}});
  EXPECT_EQ(r.status, 201);
  EXPECT_EQ(r.Header("HX-Redirect"), "/customers/1");
  EXPECT_EQ(r.body, "");
  r = SendForm("POST", "/customers", "name=B", {{"HX-Request", "True"}});
  EXPECT_EQ(r.status, 201);
  EXPECT_FALSE(r.HasHeader("HX-Redirect"));
  EXPECT_EQ(r.body, "{\"id\":2}\n");
  // A failed insert on a partial request answers the danger notification.
  db_->Exec("ALTER TABLE customers ADD CONSTRAINT name_not_x CHECK (name <> 'X')");
  r = SendForm("POST", "/customers", "name=X", {{"HX-Request", "true"}});
  // A partial request gets the failure as a 200 HTML fragment for htmx to show; the same failure
  // without the header is a 500.
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("Content-Type"), "text/html");
  EXPECT_EQ(r.body, R"(<div class="notification is-danger">Error creating customer</div>)");
  r = SendForm("POST", "/customers", "name=X");
  EXPECT_EQ(r.status, 500);
}

TEST_F(SharedRulesTest, UpdatesAndDeletesOfMissingRowsAnswer204) {
  AddCustomers(1);
  // id 99 in the body does not move the row, which stays 1, while Country_ID in other case still
  // sets country 4, so member names are matched without regard to case.
  auto r = SendJSON("PUT", "/api/v1/customers/1", R"({"id":99,"name":"Renamed","Country_ID":4})");
  EXPECT_EQ(r.status, 204);
  EXPECT_FALSE(r.HasHeader("Content-Type"));
  EXPECT_EQ(db_->Scalar("SELECT CONCAT(id,'|',name,'|',country_id,'|',trading_name) FROM customers"),
            "1|Renamed|4|");
  // Row 42 does not exist, yet update and delete both answer 204, so the status does not tell
  // whether a row was touched.
  EXPECT_EQ(SendJSON("PUT", "/customers/42", "{}").status, 204);
  EXPECT_EQ(Call("DELETE", "/customers/42").status, 204);
  EXPECT_EQ(Call("DELETE", "/api/v1/customers/1").status, 204);
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM customers"), "0");
}

TEST_F(SharedRulesTest, SearchNeedsQ) {
  AddCustomers(3);
  db_->Exec("UPDATE customers SET trading_name='ACME Trading' WHERE id=2");
  // A missing q and an empty one are refused alike.
  ExpectTextError(GetJSON("/api/v1/customers/search"), 400, "Search query required");
  ExpectTextError(GetJSON("/api/v1/customers/search?q="), 400, "Search query required");
  // "acme" finds "ACME Trading" in trading_name, so the search ignores case and looks beyond name.
  auto r = GetJSON("/api/v1/customers/search?q=acme");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(Count(r.body), 1);
  // q=%25 is a percent sign; limit=2 caps the reply at two rows, so paging applies to search too.
  EXPECT_EQ(Count(GetJSON("/api/v1/customers/search?q=%25&limit=2").body), 2);
}

TEST_F(SharedRulesTest, ARequestWhoseClientLeavesIsCancelled) {
  AddCustomers(1);
  // Hold a lock so the list statement waits, then drop the client.
  MYSQL* locker = mysql_init(nullptr);
  ASSERT_TRUE(mysql_real_connect(locker, db_->server().host.c_str(), db_->server().user.c_str(),
                                 db_->server().password.c_str(), db_->name().c_str(),
                                 std::stoi(db_->server().port), nullptr, 0));
  ASSERT_EQ(mysql_query(locker, "LOCK TABLES customers WRITE"), 0);
  {
    testing::HttpClient c(server_->port());
    ASSERT_TRUE(c.WriteRaw("GET /api/v1/customers HTTP/1.1\r\nHost: x\r\n\r\n"));
    // The client waits 300 ms so its request reaches the database before the block ends and the
    // connection closes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // The abandoned statement no longer waits on the lock.
  std::string waiting;
  for (int i = 0; i < 100; ++i) {
    // Polls up to 100 times at 50 ms, about five seconds, for another connection still running a
    // statement whose text contains ListCustomers; zero means the abandoned one was cancelled.
    waiting = db_->Scalar(
        "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE '%ListCustomers%' AND ID <> "
        "CONNECTION_ID()");
    if (waiting == "0") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(waiting, "0");
  // Unlocking comes only after the check, so a statement that was not cancelled would still be
  // waiting and be counted.
  mysql_query(locker, "UNLOCK TABLES");
  mysql_close(locker);
  // The pool is healthy afterwards.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(GetJSON("/api/v1/customers").status, 200);
}

}  // namespace
}  // namespace kez
