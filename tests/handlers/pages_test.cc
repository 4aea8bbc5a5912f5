/*
 * Drives the HTML pages of a live server seeded from db/reference.sql and db/demo.sql and checks
 * what each reply holds. Each test fetches pages through Page, which adds an HX-Request header
 * only when asked, and looks for expected fragments with Has. The cases cover whole pages against
 * bare tables for partial requests and searches, paging by twenty, the archived and type filters,
 * the text errors for bad or missing ids, and stored markup coming back escaped. Several tests
 * change demo rows first and depend on their ids.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/live_server.h"

namespace kez {
namespace {

using testing::ExpectTextError;
using testing::LiveServerTest;

// A plain substring test, so a check passes wherever the fragment falls in the body.
bool Has(const std::string& body, const std::string& part) { return body.find(part) != std::string::npos; }

// Each test starts from the reference rows and then the demo rows, loaded in that order.
class PagesTest : public LiveServerTest {
 protected:
  void SetUp() override {
    LiveServerTest::SetUp();
    db_->Exec(testing::TestDatabase::ReadProjectFile("db/reference.sql"));
    db_->Exec(testing::TestDatabase::ReadProjectFile("db/demo.sql"));
  }
  // An empty hx sends an ordinary request; any other value goes in the HX-Request header exactly
  // as given, which lets a test try a value other than "true".
  testing::HttpReply Page(const std::string& target, const std::string& hx = "") {
    if (hx.empty()) return Call("GET", target);
    return Call("GET", target, "", {{"HX-Request", hx}});
  }
  // n customers named "Zed 01".."Zed n", after the demo customers by name.
  void AddCustomers(int n) {
    std::string sql =
        "INSERT INTO customers (name, trading_name, created, notes, discount_pricing_policies, "
        "payment_terms, customer_category_id, url, country_id) VALUES ";
    for (int i = 1; i <= n; ++i) {
      // %02d pads to two digits so the names sort in number order, "Zed 09" before "Zed 10"; the
      // buffer also fits three digits.
      char name[16];
      snprintf(name, sizeof name, "Zed %02d", i);
      // A comma goes before every row but the first; n below 1 leaves the statement ending at
      // VALUES.
      sql += std::string(i > 1 ? "," : "") + "('" + name + "', '', NOW(), '', '', '', 1, '', 1)";
    }
    db_->Exec(sql);
  }
};

// Each page must answer 200 with HTML in charset utf-8, hold both the doctype and the closing html
// tag, and contain every listed fragment; the closing tag shows the whole template was rendered.
TEST_F(PagesTest, EveryPageAnswersItsHTML) {
  struct Case {
    const char* target;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"/",
       {"<title>Dashboard · kez</title>", "/static/vendor/htmx.min.js", "hx-get=\"/api/recent-activity\""}},
      {"/enquiries",
       {"id=\"enquiry-search\"", "href=\"/export/enquiries.csv\"", "Flow meters for Loxton plant upgrade",
        "Riverland Water Corporation"}},
      {"/enquiries/new",
       {"New enquiry", "name=\"status_id\"", "data-method=\"POST\"", "action=\"/enquiries\""}},
      {"/enquiries/1", {"Flow meters for Loxton plant upgrade", "href=\"/enquiries/1/edit\""}},
      {"/enquiries/1/edit",
       {"data-method=\"PUT\"", "action=\"/enquiries/1\"", "value=\"Flow meters for Loxton plant upgrade\"",
        "name=\"submitted\""}},
      {"/documents", {"Q-1001", "INV-5001", "href=\"/documents/view/6\""}},
      {"/documents/1", {"Quote Q-1001", "href=\"/documents/view/1\"", "href=\"/documents/pdf/1\""}},
      {"/documents/view/2", {"Order acknowledgement OA-2001", "Acknowledged items"}},
      {"/documents/view/3", {"Ordered items", "href=\"/documents/pdf/3\""}},
      {"/customers", {"id=\"customer-search\"", "href=\"/customers/1\"", "Riverland Water Corporation"}},
      {"/customers/new", {"New customer", "action=\"/customers\""}},
      {"/customers/1",
       {"Riverland Water Corporation", "41 123 456 789", "hx-get=\"/customers/1/addresses\"",
        "hx-get=\"/customers/1/enquiries\"", "hx-get=\"/customers/1/documents\""}},
      {"/customers/1/edit", {"action=\"/customers/1\"", "value=\"Riverland Water Corporation\""}},
      {"/products", {"data-view-path=\"/lists/products\"", "data-pager", "/static/js/lists.js"}},
      {"/products/new", {"New product", "action=\"/products\""}},
      {"/products/1", {"Electromagnetic flow meter DN100", "HMT-EMF-100"}},
      {"/products/1/edit", {"action=\"/products/1\"", "value=\"HMT-EMF-100\""}},
      {"/purchase-orders",
       {"data-view-path=\"/lists/purchase-orders\"", "data-pager", "/static/js/lists.js"}},
      {"/purchase-orders/new", {"New purchase order", "action=\"/purchase-orders\""}},
      {"/purchase-orders/1", {"Flow meters for Riverland Water"}},
      {"/purchase-orders/1/edit", {"action=\"/purchase-orders/1\""}},
      {"/principles", {"href=\"/principles/1\"", "Hartmann Messtechnik GmbH"}},
      {"/principles/1",
       {"Hartmann Messtechnik GmbH", "action=\"/attachments/add\"", "hx-get=\"/principles/1/attachments\""}},
  };
  for (const Case& c : cases) {
    auto r = Page(c.target);
    EXPECT_EQ(r.status, 200) << c.target << "\n" << r.body;
    EXPECT_EQ(r.Header("Content-Type"), "text/html; charset=utf-8") << c.target;
    EXPECT_TRUE(Has(r.body, "<!DOCTYPE html>")) << c.target;
    EXPECT_TRUE(Has(r.body, "</html>")) << c.target << " ended early:\n" << r.body;
    for (const auto& part : c.parts) EXPECT_TRUE(Has(r.body, part)) << c.target << " lacks " << part;
  }
}

// HX-Request must be exactly "true" for a list page to answer its table alone; "True" gets the
// full page. The search paths answer the bare table even without the header.
TEST_F(PagesTest, TablesComeAloneForPartialRequestsAndSearches) {
  struct Case {
    const char* target;
    const char* hx;
    bool fragment;
    const char* part;
  };
  const Case cases[] = {
      {"/enquiries", "true", true, "id=\"enquiry-table\""},
      {"/enquiries", "True", false, "id=\"enquiry-table\""},
      {"/enquiries/search", "", true, "Flow meters for Loxton plant upgrade"},
      {"/documents", "true", true, "id=\"document-table\""},
      {"/documents/search", "", true, "Q-1001"},
      {"/customers", "true", true, "id=\"customer-table\""},
      {"/customers/search", "", true, "Riverland Water Corporation"},
      {"/products/search?q=pump", "", true, "id=\"product-table\""},
      {"/purchase-orders/search", "", true, "id=\"purchase-order-table\""},
  };
  for (const Case& c : cases) {
    auto r = Page(c.target, c.hx);
    EXPECT_EQ(r.status, 200) << c.target;
    EXPECT_EQ(Has(r.body, "<!DOCTYPE html>"), !c.fragment) << c.target << " HX-Request " << c.hx;
    EXPECT_TRUE(Has(r.body, c.part)) << c.target << "\n" << r.body;
  }
  // Search fragments come as text/html with no charset, unlike the full pages.
  for (const char* search : {"/enquiries/search?search=Loxton", "/customers/search?search=Riverland",
                             "/documents/search", "/products/search", "/purchase-orders/search"}) {
    EXPECT_EQ(Page(search).Header("Content-Type"), "text/html") << search;
  }
  // A search narrows the list; the demo data has other enquiries and customers.
  auto enquiries = Page("/enquiries/search?search=Loxton").body;
  EXPECT_TRUE(Has(enquiries, "Flow meters for Loxton plant upgrade"));
  // The narrowing is shown by size: the Loxton search returns a shorter body than the unfiltered
  // search.
  EXPECT_LT(enquiries.size(), Page("/enquiries/search").body.size());
  EXPECT_TRUE(Has(Page("/customers/search?search=zzz-none").body, "No customers found."));
}

TEST_F(PagesTest, CustomerListPagesByTwenty) {
  // Emptying the table first leaves only the 21 added customers, so page 1 holds Zed 01 to Zed 20
  // and page 2 holds Zed 21 alone.
  db_->Exec("DELETE FROM addresses; DELETE FROM customers");
  AddCustomers(21);
  auto first = Page("/customers").body;
  EXPECT_TRUE(Has(first, "Zed 20"));
  EXPECT_FALSE(Has(first, "Zed 21"));
  EXPECT_TRUE(Has(first, "href=\"/customers?page=2\""));
  EXPECT_FALSE(Has(first, "Previous"));
  // Zero, negative, non-numeric and empty page numbers all fall back to page 1, byte for byte.
  for (const char* target :
       {"/customers?page=0", "/customers?page=-2", "/customers?page=abc", "/customers?page="}) {
    EXPECT_EQ(Page(target).body, first) << target;
  }
  auto second = Page("/customers?page=2").body;
  EXPECT_TRUE(Has(second, "Zed 21"));
  EXPECT_FALSE(Has(second, "Zed 20"));
  EXPECT_TRUE(Has(second, "href=\"/customers?page=1\""));
  EXPECT_FALSE(Has(second, "href=\"/customers?page=3\""));

  // With twenty customers left everything fits on one page, so no Next link is offered.
  db_->Exec("DELETE FROM customers WHERE name = 'Zed 21'");
  EXPECT_FALSE(Has(Page("/customers").body, "Next"));
}

TEST_F(PagesTest, EnquiryListsCurrentOrArchived) {
  // Archiving enquiry 1 takes it off the default list; only the exact value "true" shows the
  // archived list, so "TRUE" and "1" show the current one.
  db_->Exec("UPDATE enquiries SET archived = 1 WHERE id = 1");
  EXPECT_FALSE(Has(Page("/enquiries").body, "Flow meters for Loxton plant upgrade"));
  EXPECT_TRUE(Has(Page("/enquiries?archived=true").body, "Flow meters for Loxton plant upgrade"));
  for (const char* other : {"/enquiries?archived=TRUE", "/enquiries?archived=1"}) {
    EXPECT_FALSE(Has(Page(other).body, "Flow meters for Loxton plant upgrade")) << other;
  }
  // Archived enquiries are never searched.
  EXPECT_FALSE(Has(Page("/enquiries/search?search=Loxton").body, "Flow meters for Loxton plant upgrade"));
}

TEST_F(PagesTest, DocumentsByTypeAndPerTypeViews) {
  // type narrows the list to one kind; a type no document has gives the empty message.
  auto quotes = Page("/documents?type=quote").body;
  EXPECT_TRUE(Has(quotes, "Q-1001"));
  EXPECT_TRUE(Has(quotes, "Q-1002"));
  EXPECT_FALSE(Has(quotes, "INV-5001"));
  EXPECT_TRUE(Has(Page("/documents?type=memo").body, "No documents found."));

  EXPECT_TRUE(Has(Page("/documents/view/1").body, "Reference <strong>Q-1001</strong>"));
  // With an empty reference, document 4's view leaves out the Reference line altogether.
  db_->Exec("UPDATE documents SET kez_reference = '' WHERE id = 4");
  EXPECT_FALSE(Has(Page("/documents/view/4").body, "Reference <strong>"));
  // Document 6 offers the invoice print link and document 5 does not; document 5's view shows no
  // reference line but does list its packed items.
  auto invoice = Page("/documents/view/6").body;
  EXPECT_TRUE(Has(invoice, "Print invoice for payment"));
  auto packing = Page("/documents/view/5").body;
  EXPECT_FALSE(Has(packing, "Print invoice for payment"));
  EXPECT_FALSE(Has(packing, "Reference <strong>"));
  EXPECT_TRUE(Has(packing, "Items packed"));
}

TEST_F(PagesTest, DocumentListShowsTwentyAndOffersTheNextPage) {
  std::string sql =
      "INSERT INTO documents (type, created, user_id, doc_page_count, kez_reference, pdf_filename, "
      "pdf_created_at, pdf_created_by_user_id, revision, email_sent_at, email_sent_by_user_id) VALUES ";
  // The fifteen new quotes are created now, so newest first they lead page 1 and push the oldest
  // demo document to page 2; page 1 offers the next page through stepUp(), page 2 only stepDown().
  for (int i = 1; i <= 15; ++i) {
    sql += std::string(i > 1 ? "," : "") + "('quote', NOW(), 2, 1, 'NEW-" + std::to_string(100 + i) +
           "', '', '0000-00-00', 0, 0, '0000-00-00', 0)";
  }
  db_->Exec(sql);  // 21 documents in all
  auto first = Page("/documents").body;
  EXPECT_TRUE(Has(first, "NEW-115"));
  EXPECT_FALSE(Has(first, "Q-1001"));  // the oldest is the 21st row
  EXPECT_TRUE(Has(first, "stepUp()"));
  auto second = Page("/documents?page=2").body;
  EXPECT_TRUE(Has(second, "Q-1001"));
  EXPECT_FALSE(Has(second, "stepUp()"));
  EXPECT_TRUE(Has(second, "stepDown()"));
}

// Non-numeric ids, a decimal one and 99999999999 answer 400 with the kind's invalid-ID text;
// well-formed ids with no row answer 404 with its not-found text.
TEST_F(PagesTest, BadAndMissingIds) {
  struct Case {
    const char* target;
    int status;
    const char* text;
  };
  const Case cases[] = {
      {"/enquiries/abc", 400, "Invalid enquiry ID"},
      {"/enquiries/999999", 404, "Enquiry not found"},
      {"/enquiries/abc/edit", 400, "Invalid enquiry ID"},
      {"/enquiries/999999/edit", 404, "Enquiry not found"},
      {"/documents/abc", 400, "Invalid document ID"},
      {"/documents/999999", 404, "Document not found"},
      {"/documents/view/x1", 400, "Invalid document ID"},
      {"/documents/view/999999", 404, "Document not found"},
      {"/customers/abc", 400, "Invalid customer ID"},
      {"/customers/999999", 404, "Customer not found"},
      {"/customers/1.5/edit", 400, "Invalid customer ID"},
      {"/customers/999999/edit", 404, "Customer not found"},
      {"/products/abc", 400, "Invalid product ID"},
      {"/products/12345", 404, "Product not found"},
      {"/products/99999999999/edit", 400, "Invalid product ID"},
      {"/purchase-orders/abc", 400, "Invalid purchase order ID"},
      {"/purchase-orders/999999", 404, "Purchase order not found"},
      {"/purchase-orders/999999/edit", 404, "Purchase order not found"},
  };
  for (const Case& c : cases) ExpectTextError(Page(c.target), c.status, c.text);
  // Only the detail page of a document records the failed read.
  EXPECT_NE(server_->Log().find("Error fetching document 999999: "), std::string::npos) << server_->Log();
  // A distinct id ties any log line found for it to this view request alone.
  ExpectTextError(Page("/documents/view/888888"), 404, "Document not found");
  EXPECT_EQ(server_->Log().find("Error fetching document 888888"), std::string::npos) << server_->Log();
}

TEST_F(PagesTest, StoredMarkupIsShownAsText) {
  // The hostile text has a script element, double quotes and an already escaped ampersand, and
  // holds no single quote, so it can be spliced into the UPDATEs.
  const std::string hostile = R"(<script>alert("x")</script>&amp;)";
  db_->Exec("UPDATE customers SET name = '" + hostile + "', url = 'javascript:alert(1)' WHERE id = 1");
  db_->Exec("UPDATE enquiries SET title = '" + hostile +
            "', comments = '\"><img src=x onerror=alert(1)>' WHERE id = 1");
  db_->Exec("UPDATE documents SET kez_reference = '" + hostile + "' WHERE id = 1");
  for (const char* target :
       {"/customers", "/customers/1", "/customers/1/edit", "/enquiries", "/enquiries/1", "/enquiries/1/edit",
        "/enquiries/search?search=script", "/documents", "/documents/1", "/documents/view/1"}) {
    auto body = Page(target).body;
    EXPECT_FALSE(Has(body, "<script>alert")) << target;
    EXPECT_FALSE(Has(body, "<img src=x")) << target;
    // Escaped once: < and > become &lt; and &gt;, each double quote becomes &#34;, and "&amp;"
    // becomes "&amp;amp;", so a stored entity is shown as typed.
    EXPECT_TRUE(Has(body, "&lt;script&gt;alert(&#34;x&#34;)&lt;/script&gt;&amp;amp;")) << target << "\n"
                                                                                       << body;
  }
  // A stored address that is not a web address does not become a live link.
  EXPECT_FALSE(Has(Page("/customers/1").body, "href=\"javascript:"));
}

}  // namespace
}  // namespace kez
