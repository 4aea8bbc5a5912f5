// The list pages' helpers through the running server: the row counts that
// the pagers show, and the CSV downloads of the enquiry, customer and
// document lists, which must hold exactly the rows of the list on screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/live_server.h"

namespace kez {
namespace {

using testing::ExpectTextError;
using testing::HttpReply;

// Each test starts from one principle, user 1, contact 10, status 1 and two customers. Customer
// 2's name holds a comma and double quotes, and its trading name starts with '=', so the exports'
// quoting and formula guarding can be checked against known rows.
class ListToolsTest : public testing::LiveServerTest {
 protected:
  void SetUp() override {
    LiveServerTest::SetUp();
    db_->Exec(
        "INSERT INTO principles (id, name, short_name, code) VALUES (1, 'Hartmann GmbH', 'HMT', 101);"
        "INSERT INTO users (id, username, first_name, last_name, email, type, enabled, archived) VALUES "
        "  (1, 'jm', 'Jane', 'Morris', 'j@x', 'user', 1, 0), (10, 'cs', 'John', 'Smith', 'smith@x', "
        "'contact', 1, 0);"
        "INSERT INTO statuses (id, name) VALUES (1, 'New');"
        "INSERT INTO customers (id, name, trading_name, created, notes, discount_pricing_policies, "
        "payment_terms, "
        "  customer_category_id, url, country_id) VALUES "
        "  (1, 'Riverland Water', '', '2024-03-07 10:00:00', '', '', '', 1, '', 1),"
        "  (2, 'Acme, \"Pumps\" Ltd', '=cmd', '2024-03-08 10:00:00', '', '', '30 days', 1, '', 1);");
  }

  // Title and comments are spliced into the SQL as they stand, so they must hold no single quote.
  // Every enquiry shares one created time, user 1, contact 10, principle 1 and status 1, so the
  // tests tell enquiries apart by the ids they get in insert order.
  void AddEnquiry(int customer, const std::string& title, int archived, const std::string& comments = "") {
    db_->Exec(
        "INSERT INTO enquiries (created, title, user_id, customer_id, contact_user_id, principle_id, "
        "status_id, "
        "comments, archived) VALUES ('2024-03-07 14:05:09', '" +
        title + "', 1, " + std::to_string(customer) + ", 10, 1, 1, '" + comments + "', " +
        std::to_string(archived) + ")");
  }

  // The records of a CSV body without its byte-order mark, split at CR LF.
  static std::vector<std::string> Lines(const std::string& body) {
    std::vector<std::string> out;
    // rfind at position 0 matches only at the very start, so the three mark bytes are dropped only
    // when the body begins with them.
    std::string rest = body.substr(body.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0);
    size_t at = 0;
    // A final CR LF leaves at equal to the size, so no empty record follows: for "a\r\nb\r\n" the
    // loop yields "a", then "b", and stops at 6. A bare LF inside a quoted field does not split a
    // record.
    while (at < rest.size()) {
      size_t end = rest.find("\r\n", at);
      if (end == std::string::npos) end = rest.size();
      out.push_back(rest.substr(at, end - at));
      at = end + 2;
    }
    return out;
  }
};

// The search ignores case and also reads customer names: "Flow meters" is found through "Acme,
// "Pumps" Ltd", so the export holds enquiries 5, 2 and 1 under its header.
TEST_F(ListToolsTest, ExportOfASearchHoldsTheRowsTheSearchFinds) {
  AddEnquiry(1, "Valve for river pump", 0);
  AddEnquiry(2, "Flow meters", 0);             // found by its customer's name
  AddEnquiry(1, "Pump seals", 1);              // archived: never searched
  AddEnquiry(1, "Cable trays", 0);             // not a match
  AddEnquiry(1, "=HYPERLINK(\"x\") pump", 0);  // formula-looking title
  HttpReply r = Call("GET", "/export/enquiries.csv?search=pump");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.Header("Content-Type"), "text/csv; charset=utf-8");
  EXPECT_NE(r.Header("Content-Disposition").find("attachment"), std::string::npos);
  ASSERT_EQ(r.body.rfind("\xEF\xBB\xBF", 0), 0u) << "starts with the byte-order mark";
  std::vector<std::string> lines = Lines(r.body);
  // Header plus three rows; enquiry 3 (archived) and enquiry 4 (no match) must be left out.
  ASSERT_EQ(lines.size(), 4u) << r.body;
  EXPECT_EQ(lines[0].rfind("ID,Created,Title,Customer,Contact", 0), 0u) << lines[0];
  // Newest first, as the list shows them.
  EXPECT_EQ(lines[1],
            "5,2024-03-07 14:05,\"'=HYPERLINK(\"\"x\"\") pump\",Riverland Water,John Smith,smith@x,"
            "Hartmann GmbH,New,Jane Morris,,");
  // rfind(..., 0) == 0 is a prefix test, so only the leading fields are pinned; the customer's
  // name is quoted for its comma and its quotes are doubled.
  EXPECT_EQ(lines[2].rfind("2,2024-03-07 14:05,Flow meters,\"Acme, \"\"Pumps\"\" Ltd\",", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("1,2024-03-07 14:05,Valve for river pump,", 0), 0u) << lines[3];
}

// Only the exact value "true" selects the archived list and its "-archived" file name; "TRUE"
// falls back to the current list.
TEST_F(ListToolsTest, ExportFollowsTheViewOfTheList) {
  AddEnquiry(1, "Open one", 0, "line one\nline two");
  AddEnquiry(1, "Closed one", 1);
  struct Case {
    const char* target;
    const char* file_name;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {"/export/enquiries.csv", "enquiries.csv", {"Open one"}},
      {"/export/enquiries.csv?archived=true", "enquiries-archived.csv", {"Closed one"}},
      {"/export/enquiries.csv?archived=TRUE", "enquiries.csv", {"Open one"}},  // as the page reads it
  };
  for (const Case& c : cases) {
    HttpReply r = Call("GET", c.target);
    ASSERT_EQ(r.status, 200) << c.target;
    EXPECT_NE(r.Header("Content-Disposition").find(c.file_name), std::string::npos) << c.target;
    std::string body = r.body;
    // Wrapping the title in commas makes it match a whole field, not text inside another one.
    for (const std::string& t : c.titles) EXPECT_NE(body.find("," + t + ","), std::string::npos) << c.target;
    // Each case lists exactly one of the two titles, so the other one must be absent from the
    // body.
    EXPECT_EQ(body.find(c.titles[0] == "Open one" ? "Closed one" : "Open one"), std::string::npos)
        << c.target;
  }
  // A comment over two lines stays one quoted field.
  EXPECT_NE(Call("GET", "/export/enquiries.csv").body.find(",\"line one\nline two\"\r\n"), std::string::npos);
}

TEST_F(ListToolsTest, CustomerAndDocumentExports) {
  // The documents carry zero dates, and the quote's bill_to starts with '-', which the export
  // prefixes with an apostrophe as it does '='.
  db_->Exec(
      "INSERT INTO documents (type, created, user_id, kez_reference, pdf_created_at, bill_to, email_sent_at) "
      "VALUES "
      "('quote', '2024-03-07 10:00:00', 1, 'Q-1', '0000-00-00', '-Riverland', '0000-00-00'),"
      "('invoice', '2024-03-08 10:00:00', 1, 'I-1', '0000-00-00', 'Acme', '0000-00-00');");
  // Customers come sorted by name, so Acme is row 1 and Riverland row 2 after the header.
  std::vector<std::string> customers = Lines(Call("GET", "/export/customers.csv").body);
  ASSERT_EQ(customers.size(), 3u);
  EXPECT_EQ(customers[1], "2,\"Acme, \"\"Pumps\"\" Ltd\",'=cmd,,30 days,,2024-03-08") << "by name";
  // search=river leaves the header and Riverland Water alone.
  EXPECT_EQ(Lines(Call("GET", "/export/customers.csv?search=river").body).size(), 2u);

  std::vector<std::string> quotes = Lines(Call("GET", "/export/documents.csv?type=quote").body);
  ASSERT_EQ(quotes.size(), 2u);
  // The type is shown capitalised and the created time is cut to minutes.
  EXPECT_EQ(quotes[1], "1,Quote,Q-1,0,2024-03-07 10:00,Jane Morris,'-Riverland,");
  EXPECT_EQ(Lines(Call("GET", "/export/documents.csv").body).size(), 3u);
  EXPECT_EQ(Lines(Call("GET", "/export/documents.csv?type=memo").body).size(), 1u) << "header only";
}

// Three thousand enquiries with 200 characters of comments each must come back chunked and with no
// row lost. They share one created time, and the rows run from id 3000 down to id 1.
TEST_F(ListToolsTest, ALargeExportIsSentInChunksAndComplete) {
  db_->Exec(
      "INSERT INTO enquiries (created, title, user_id, customer_id, contact_user_id, principle_id, "
      "status_id, "
      "comments, archived) SELECT NOW(), CONCAT('Enquiry number ', seq), 1, 1, 10, 1, 1, REPEAT('x', 200), 0 "
      "FROM seq_1_to_3000");
  HttpReply r = Call("GET", "/export/enquiries.csv");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("Transfer-Encoding"), "chunked");
  std::vector<std::string> lines = Lines(r.body);
  ASSERT_EQ(lines.size(), 3001u);
  EXPECT_EQ(lines[1].rfind("3000,", 0), 0u);
  EXPECT_EQ(lines[3000].rfind("1,", 0), 0u);
}

// Each count is the plain JSON object {"total":n} ending in a newline. Only unarchived enquiries
// are counted unless archived=true, and the archived seals enquiry is never searched, so
// archived=true&search=seals gives 0.
TEST_F(ListToolsTest, CountsAgreeWithTheLists) {
  AddEnquiry(1, "Valve for river pump", 0);
  AddEnquiry(2, "Flow meters", 0);
  AddEnquiry(1, "Pump seals", 1);
  db_->Exec(
      "INSERT INTO products (principle_id, product_category_id, title, description, stock, item_code, "
      "item_description) VALUES (1, 1, 'Gate valve', '', 0, 'GV', ''), (1, 1, 'Ball valve', '', 0, 'BV', ''),"
      "(1, 1, 'Pump', '', 0, 'P', '')");
  struct Case {
    const char* target;
    const char* body;
  };
  const Case cases[] = {
      {"/counts/enquiries", "{\"total\":2}\n"},
      {"/counts/enquiries?archived=true", "{\"total\":1}\n"},
      {"/counts/enquiries?search=pump", "{\"total\":2}\n"},  // title, and customer "Acme, "Pumps""
      {"/counts/enquiries?archived=true&search=seals", "{\"total\":0}\n"},
      {"/counts/customers", "{\"total\":2}\n"},
      {"/counts/customers?search=acme", "{\"total\":1}\n"},
      {"/counts/documents?type=memo", "{\"total\":0}\n"},
      {"/counts/products", "{\"total\":3}\n"},
      {"/counts/products?q=valve", "{\"total\":2}\n"},
      {"/counts/purchase-orders", "{\"total\":0}\n"},
  };
  for (const Case& c : cases) {
    HttpReply r = Call("GET", c.target);
    EXPECT_EQ(r.status, 200) << c.target;
    EXPECT_EQ(r.body, c.body) << c.target;
  }
  // Unknown list names answer 404 with a plain text message, for counts and exports alike.
  ExpectTextError(Call("GET", "/counts/widgets"), 404, "No such list");
  ExpectTextError(Call("GET", "/export/widgets.csv"), 404, "No such export");
}

// A search's count reads the rows' text, so it stops past 10,000 rows and
// says there are more; a count that an index or the kept totals serve stays
// exact at any size, and a search with fewer rows than the bound is exact.
TEST_F(ListToolsTest, SearchCountsStopPastTenThousandAndSaySo) {
  // Enquiries with seq up to 10001 are titled "Boiler feed pump" and the other 49 "Boiler seals",
  // all on customer 1. The pump search matches 10,001 rows, one past the bound, so it answers
  // 10000 with more; seals stays exact at 49. customer=river matches every row through Riverland
  // Water, so it is cut too. The 10,001 quotes give exact plain and per-type counts but a cut Q-
  // search.
  db_->Exec(
      "INSERT INTO enquiries (created, title, user_id, customer_id, contact_user_id, comments, archived) "
      "SELECT NOW(), IF(seq <= 10001, 'Boiler feed pump', 'Boiler seals'), 1, 1, 10, '', 0 "
      "FROM seq_1_to_10050;"
      "INSERT INTO documents (type, created, user_id, kez_reference, pdf_created_at, email_sent_at) "
      "SELECT 'quote', NOW(), 1, CONCAT('Q-', seq), NOW(), NOW() FROM seq_1_to_10001;");
  struct Case {
    const char* target;
    const char* body;
  };
  const Case cases[] = {
      {"/counts/enquiries", "{\"total\":10050}\n"},
      {"/counts/enquiries?search=pump", "{\"total\":10000,\"more\":true}\n"},
      {"/counts/enquiries?search=seals", "{\"total\":49}\n"},
      {"/counts/enquiries?search=boiler&sort=title", "{\"total\":10000,\"more\":true}\n"},
      {"/counts/enquiries?customer=river", "{\"total\":10000,\"more\":true}\n"},
      {"/counts/enquiries?sort=title", "{\"total\":10050}\n"},
      {"/counts/documents", "{\"total\":10001}\n"},
      {"/counts/documents?type=quote", "{\"total\":10001}\n"},
      {"/counts/documents?search=Q-", "{\"total\":10000,\"more\":true}\n"},
      {"/counts/documents?search=Q-1000", "{\"total\":3}\n"},  // Q-1000, Q-10000, Q-10001
  };
  for (const Case& c : cases) {
    HttpReply r = Call("GET", c.target);
    EXPECT_EQ(r.status, 200) << c.target;
    EXPECT_EQ(r.body, c.body) << c.target;
  }
}

}  // namespace
}  // namespace kez
