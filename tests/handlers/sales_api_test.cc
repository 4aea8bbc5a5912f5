// The sale chain's JSON API through the live server: numbered quotes tied to
// their enquiry by id, conversions along the chain with their links and
// counters, lines priced by the server, issued documents frozen, and numbers
// that stay unique under parallel requests.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <thread>

#include "handlers/sale_office.h"
#include "support/live_server.h"

namespace kez {
namespace {

using nlohmann::json;
using testing::HttpReply;

// Same seed as the page tests, driven through the JSON API; Created records a failure and returns
// 0 when the reply is not 201, so later steps see id 0 instead of a parse exception.
class SalesApiTest : public testing::LiveServerTest {
 protected:
  void SetUp() override {
    LiveServerTest::SetUp();
    db_->Exec(testing::SaleOfficeSql("Pressure gauges for the treatment plant"));
  }

  int Created(const HttpReply& r) {
    EXPECT_EQ(r.status, 201) << r.body;
    if (r.status != 201) return 0;
    // json::parse would throw on a non-JSON error body, hence the early return.
    return json::parse(r.body)["id"].get<int>();
  }
  int NewQuote(int enquiry) {
    // An empty JSON object leaves user_id out; this route still creates the quote, where the form
    // route refuses a missing user.
    return Created(SendJSON("POST", "/api/v1/enquiries/" + std::to_string(enquiry) + "/quotes", "{}"));
  }
  int Convert(int document, const std::string& type) {
    return Created(SendJSON("POST", "/api/v1/documents/" + std::to_string(document) + "/convert",
                            R"({"type":")" + type + R"("})"));
  }
  json Get(const std::string& target) {
    HttpReply r = GetJSON(target);
    EXPECT_EQ(r.status, 200) << target << ": " << r.body;
    // A failed GET yields an empty json, so a size() check on it reads 0.
    return r.status == 200 ? json::parse(r.body) : json();
  }
  HttpReply AddLine(int document, const std::string& body) {
    return SendJSON("POST", "/api/v1/documents/" + std::to_string(document) + "/lines", body);
  }
  // Reads the reference straight from the database, not through the API.
  std::string Reference(int document) {
    return db_->Scalar("SELECT kez_reference FROM documents WHERE id = " + std::to_string(document));
  }
};

// Quote numbers follow creation order across enquiries, Q-10001 then Q-10002; each enquiry lists
// only its own quote, and customer 6 has exactly one document.
TEST_F(SalesApiTest, QuotesOfEnquiriesWithTheSameTitleStayWithTheirOwnEnquiry) {
  int a = NewQuote(3);
  int b = NewQuote(4);
  EXPECT_EQ(Reference(a), "Q-10001");
  EXPECT_EQ(Reference(b), "Q-10002");

  json mine = Get("/api/v1/enquiries/3/documents");
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0]["id"], a);
  json theirs = Get("/api/v1/enquiries/4/documents");
  ASSERT_EQ(theirs.size(), 1u);
  EXPECT_EQ(theirs[0]["id"], b);
  EXPECT_EQ(Get("/api/v1/customers/6/documents").size(), 1u);

  json links = Get("/api/v1/documents/" + std::to_string(a) + "/links");
  EXPECT_EQ(links["enquiry"]["id"], 3);
  EXPECT_EQ(links["customer"]["name"], "Riverland Water");
  // state arrives as a nullable string object, hence the "String" key.
  EXPECT_EQ(links["document"]["state"]["String"], "draft");
  // The enquiry's addresses and GST come along; enquiry 4 has no GST.
  EXPECT_NE(
      db_->Scalar("SELECT bill_to FROM documents WHERE id = " + std::to_string(a)).find("12 Murray Street"),
      std::string::npos);
  // Quote b took enquiry 4's GST setting, which is off.
  EXPECT_EQ(Get("/api/v1/documents/" + std::to_string(b) + "/totals")["gst"], false);
  // Creating a quote counts it on its enquiry.
  EXPECT_EQ(db_->Scalar("SELECT quote_count FROM enquiries WHERE id = 3"), "1");

  ExpectTextError(SendJSON("POST", "/api/v1/enquiries/99/quotes", "{}"), 404, "Enquiry not found");
  // A user_id naming no user is refused, although leaving it out is allowed.
  ExpectTextError(SendJSON("POST", "/api/v1/enquiries/3/quotes", R"({"user_id": 555})"), 400,
                  "user_id: no user has the id 555");
}

// Lines on products 70 and 80, the last an option; conversion then walks quote to acknowledgement,
// and the acknowledgement on to invoice, packing list and purchase orders.
TEST_F(SalesApiTest, AQuoteIsCarriedThroughTheChain) {
  int quote = NewQuote(3);
  ASSERT_EQ(AddLine(quote, R"({"title":"Gauge","quantity":"4","unit_price":"100","product_id":70})").status,
            201);
  ASSERT_EQ(AddLine(quote, R"({"title":"Valve","quantity":"2","unit_price":"50","product_id":80})").status,
            201);
  ASSERT_EQ(
      AddLine(quote,
              R"({"title":"Spare valve","quantity":"1","unit_price":"50","product_id":80,"option":true})")
          .status,
      201);

  int ack = Convert(quote, "orderAck");
  int invoice = Convert(ack, "invoice");
  int packing = Convert(ack, "packingList");
  HttpReply pos = SendJSON("POST", "/api/v1/documents/" + std::to_string(ack) + "/convert",
                           R"({"type":"purchaseOrder"})");
  ASSERT_EQ(pos.status, 201) << pos.body;
  json po_ids = json::parse(pos.body)["ids"];
  // The purchaseOrder reply gives an ids array instead of a single id.
  ASSERT_EQ(po_ids.size(), 2u);  // one per principle

  // Each kind has its own series, and each series starts at 10001.
  EXPECT_EQ(Reference(ack), "OA-10001");
  EXPECT_EQ(Reference(invoice), "INV-10001");
  EXPECT_EQ(Reference(packing), "PL-10001");
  EXPECT_EQ(Reference(po_ids[0].get<int>()), "PO-10001");

  // Every document is on the enquiry and the customer, with its source.
  EXPECT_EQ(Get("/api/v1/enquiries/3/documents").size(), 6u);
  EXPECT_EQ(Get("/api/v1/customers/5/documents").size(), 6u);
  json links = Get("/api/v1/documents/" + std::to_string(invoice) + "/links");
  EXPECT_EQ(links["source"]["id"], ack);
  // The acknowledgement's derived documents are the invoice, the packing list and both purchase
  // orders, 4 in all; the enquiry's 6 adds the quote and the acknowledgement.
  EXPECT_EQ(Get("/api/v1/documents/" + std::to_string(ack) + "/links")["derived"].size(), 4u);
  // The counters read one quote, one job and one invoice on enquiry 3.
  EXPECT_EQ(db_->Scalar(
                "SELECT CONCAT(quote_count, '/', job_count, '/', invoice_count) FROM enquiries WHERE id = 3"),
            "1/1/1");

  // The packing list carries quantities, no prices; the invoice the prices.
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM line_items WHERE document_id = " + std::to_string(packing) +
                        " AND gross_price IS NULL"),
            "3");
  // 4 × 100 + 2 × 50 = 500.00; the option line is copied but not counted.
  EXPECT_EQ(Get("/api/v1/documents/" + std::to_string(invoice) + "/totals")["subtotal"], "500.00");
  // Each purchase order has its purchase_orders row (so its PDF can be made)
  // and only its principle's accepted lines.
  for (const json& id : po_ids) {
    std::string doc = std::to_string(id.get<int>());
    EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM purchase_orders WHERE document_id = " + doc), "1");
    // The Valve option is not taken over, so each purchase order holds one line: the Gauge for one
    // principle, the Valve for the other.
    EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM line_items WHERE document_id = " + doc), "1");
  }

  // Converting twice is refused unless asked for again; wrong kinds refused.
  HttpReply twice =
      SendJSON("POST", "/api/v1/documents/" + std::to_string(quote) + "/convert", R"({"type":"orderAck"})");
  // A second acknowledgement from the same quote is 409, naming the existing one's reference;
  // "again": true lets it through.
  EXPECT_EQ(twice.status, 409);
  EXPECT_NE(twice.body.find("already has an order acknowledgement (OA-10001)"), std::string::npos)
      << twice.body;
  EXPECT_EQ(SendJSON("POST", "/api/v1/documents/" + std::to_string(quote) + "/convert",
                     R"({"type":"orderAck","again":true})")
                .status,
            201);
  // An invoice cannot be turned into an acknowledgement, also a 409.
  EXPECT_EQ(
      SendJSON("POST", "/api/v1/documents/" + std::to_string(invoice) + "/convert", R"({"type":"orderAck"})")
          .status,
      409);
  // An unknown type is a 400 that lists the four allowed types.
  ExpectTextError(
      SendJSON("POST", "/api/v1/documents/" + std::to_string(quote) + "/convert", R"({"type":"memo"})"), 400,
      "type: \"memo\" is not one of orderAck, invoice, packingList, purchaseOrder");
}

// Gauge: 25 × 12.35 = 308.75, less 10 percent is 277.875, returned as 277.88; the first line is
// item 1.00.
TEST_F(SalesApiTest, TheServerPricesLinesAndTotals) {
  int quote = NewQuote(3);
  HttpReply r =
      AddLine(quote, R"({"title":"Gauge","quantity":"25","unit_price":"12.35","discount_percent":"10"})");
  ASSERT_EQ(r.status, 201) << r.body;
  json added = json::parse(r.body);
  EXPECT_EQ(added["figures"]["net_total"], "277.88");
  // net_price is a nullable string in the line's JSON.
  EXPECT_EQ(added["line"]["net_price"]["String"], "277.88");
  EXPECT_EQ(added["line"]["item_number"], "1.00");
  ASSERT_EQ(AddLine(quote, R"({"title":"Spare","quantity":"1","unit_price":"99","option":true})").status,
            201);
  ASSERT_EQ(AddLine(quote, R"({"title":"Commissioning","quantity":"1","text_price":"POA"})").status, 201);
  ASSERT_EQ(AddLine(quote, R"({"title":"Cable","quantity":"120 m","unit_price":"1.10"})").status, 201);

  json totals = Get("/api/v1/documents/" + std::to_string(quote) + "/totals");
  EXPECT_EQ(totals["subtotal"], "409.88");  // 277.88 + 132.00; the option and POA are outside
  // GST is 10 percent of 409.88 = 40.988, rounded to 40.99; total 409.88 + 40.99 = 450.87.
  EXPECT_EQ(totals["gst_amount"], "40.99");
  EXPECT_EQ(totals["total"], "450.87");
  // The stored line figures match what the server works out from the inputs.
  EXPECT_EQ(totals["stored_lines_agree"], true);
  ASSERT_EQ(totals["lines"].size(), 4u);
  // Lines come in insertion order: index 1 is the option, which does not count, and index 2 the
  // POA text line.
  EXPECT_EQ(totals["lines"][1]["counts"], false);
  EXPECT_EQ(totals["lines"][2]["kind"], "text");
  EXPECT_EQ(totals["lines"][2]["text_price"], "POA");

  // The spreadsheet carries the same figures.
  HttpReply csv = GetJSON("/api/v1/documents/" + std::to_string(quote) + "/lines.csv");
  EXPECT_EQ(csv.status, 200);
  // The Gauge row shows the discount as 30.87, the difference 308.75 − 277.88; rows end with CRLF.
  EXPECT_NE(csv.body.find("1.00,Gauge,25,no,12.35,10.00,30.87,277.88,yes\r\n"), std::string::npos)
      << csv.body;
  // The total row has 450.87 in the net column, GST included.
  EXPECT_NE(csv.body.find(",Total,,,,,,450.87,\r\n"), std::string::npos) << csv.body;

  // Without GST the total is the subtotal.
  ASSERT_EQ(
      SendJSON("PUT", "/api/v1/documents/" + std::to_string(quote) + "/header", R"({"gst":false})").status,
      204);
  // With GST off the total equals the 409.88 subtotal.
  EXPECT_EQ(Get("/api/v1/documents/" + std::to_string(quote) + "/totals")["total"], "409.88");

  // A line written through the fixed routes with figures of its own is shown
  // as it is and reported as disagreeing.
  ASSERT_EQ(SendForm("POST", "/line_items/ajax_add",
                     "document_id=" + std::to_string(quote) +
                         "&title=Odd&quantity=2&gross_unit_price=10.00&gross_price=20.00&net_price=25.00")
                .status,
            200);
  EXPECT_EQ(Get("/api/v1/documents/" + std::to_string(quote) + "/totals")["stored_lines_agree"], false);
}

// Each refusal's text must start with the field name and a colon; a body that is not valid UTF-8
// or is not a JSON object is blamed on "body". Prices must be strings with at most two decimals,
// so 12.5 as a JSON number and "12.345" are both refused, and a 256-character title is over the
// limit.
TEST_F(SalesApiTest, BadLinesAreRefusedNamingTheFieldAndNothingIsWritten) {
  int quote = NewQuote(3);
  struct Case {
    std::string body;
    std::string field;
  };
  const Case cases[] = {
      {R"({"title":"x","quantity":"lot","unit_price":"5"})", "quantity"},
      {R"({"title":"x","quantity":"1","unit_price":"12.345"})", "unit_price"},
      {R"({"title":"x","quantity":"1","unit_price":12.5})", "unit_price"},
      {R"({"title":"x","quantity":"1","unit_price":"5","text_price":"POA"})", "text_price"},
      {R"({"title":"x","quantity":"1","unit_price":"5","discount_percent":"120"})", "discount_percent"},
      {R"({"title":"x","quantity":"1","unit_price":"5","discount_percent":"5","discount_amount":"1"})",
       "discount_amount"},
      {R"({"title":")" + std::string(256, 'a') + R"(","quantity":"1"})", "title"},
      {"{\"title\":\"bad \xff byte\",\"quantity\":\"1\"}", "body"},
      {R"({"title":"x","quantity":"1","product_id":999})", "product_id"},
      {R"([1,2])", "body"},
  };
  for (const Case& c : cases) {
    HttpReply r = AddLine(quote, c.body);
    EXPECT_EQ(r.status, 400) << c.body << " → " << r.body;
    EXPECT_EQ(r.body.rfind(c.field + ":", 0), 0u) << c.body << " → " << r.body;
  }
  // None of the ten cases may have written a line.
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM line_items"), "0");
  // An unknown document is 404 whatever the body holds.
  ExpectTextError(AddLine(12345, R"({"title":"x"})"), 404, "Document not found");
}

// Before issue, the header refuses a reference another document holds, a 256-character contact,
// and a form body whose trailing %C3 is a cut-off UTF-8 sequence, each naming the field.
TEST_F(SalesApiTest, AnIssuedDocumentIsFrozenAndARevisionCopiesItWhole) {
  int quote = NewQuote(3);
  std::string q = std::to_string(quote);
  ASSERT_EQ(AddLine(quote, R"({"title":"Gauge","quantity":"2","unit_price":"10"})").status, 201);
  ASSERT_EQ(SendJSON("PUT", "/api/v1/documents/" + q + "/header",
                     R"({"comments":"Delivery in May","ship_to":"Mill\nKawerau"})")
                .status,
            204);
  // A reference is a file name: another chain's reference is refused.
  NewQuote(4);
  ExpectTextError(SendJSON("PUT", "/api/v1/documents/" + q + "/header", R"({"reference":"Q-10002"})"), 400,
                  "reference: \"Q-10002\" belongs to another document; its PDF would take that one's file");
  ExpectTextError(SendJSON("PUT", "/api/v1/documents/" + q + "/header",
                           R"({"contact":")" + std::string(256, 'x') + "\"}"),
                  400, "contact: at most 255 characters");
  ExpectTextError(SendForm("PUT", "/api/v1/documents/" + q + "/header", "comments=bad+%C3"), 400,
                  "comments: the text is not valid UTF-8");
  // Issue answers 204; after it the header, new lines and a second issue are all 409.
  ASSERT_EQ(SendJSON("POST", "/api/v1/documents/" + q + "/issue", "").status, 204);

  EXPECT_EQ(SendJSON("PUT", "/api/v1/documents/" + q + "/header", R"({"comments":"x"})").status, 409);
  EXPECT_EQ(AddLine(quote, R"({"title":"More","quantity":"1"})").status, 409);
  EXPECT_EQ(SendJSON("POST", "/api/v1/documents/" + q + "/issue", "").status, 409);

  // The revision keeps reference Q-10001 with revision 1, copies the comments and the 2 × 10 =
  // 20.00 line, starts as a draft and takes lines again.
  int revision = Created(SendJSON("POST", "/api/v1/documents/" + q + "/revisions", "{}"));
  std::string rev = std::to_string(revision);
  EXPECT_EQ(db_->Scalar("SELECT CONCAT(kez_reference, ' ', revision) FROM documents WHERE id = " + rev),
            "Q-10001 1");
  EXPECT_EQ(db_->Scalar("SELECT CONCAT(state, ' ', comments) FROM document_sales WHERE document_id = " + rev),
            "draft Delivery in May");
  EXPECT_EQ(Get("/api/v1/documents/" + rev + "/totals")["subtotal"], "20.00");
  EXPECT_EQ(AddLine(revision, R"({"title":"More","quantity":"1"})").status, 201);
}

// 200 quotes from 16 threads: thread t takes every 16th index from t, and the index's parity picks
// enquiry 3 or 4; a slot stays 0 unless its request got 201.
TEST_F(SalesApiTest, ParallelQuotesAndRevisionsGetDistinctConsecutiveNumbers) {
  constexpr int kQuotes = 200;
  constexpr int kThreads = 16;
  std::vector<int> ids(kQuotes, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = t; i < kQuotes; i += kThreads) {
        HttpReply r = SendJSON("POST", "/api/v1/enquiries/" + std::to_string(3 + i % 2) + "/quotes", "{}");
        if (r.status == 201) ids[i] = json::parse(r.body)["id"].get<int>();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // Every one of the 200 requests must have succeeded.
  ASSERT_EQ(std::count(ids.begin(), ids.end(), 0), 0);
  EXPECT_EQ(db_->Scalar("SELECT COUNT(DISTINCT kez_reference) FROM documents WHERE type = 'quote'"), "200");
  // No number repeats or is skipped, Q-10001 to Q-10200; MIN and MAX compare text, which orders
  // correctly here because all references share the prefix and digit count.
  EXPECT_EQ(db_->Scalar("SELECT CONCAT(MIN(kez_reference), ' ', MAX(kez_reference)) FROM documents"),
            "Q-10001 Q-10200");
  // The series' next number is 10001 + 200 = 10201.
  EXPECT_EQ(db_->Scalar("SELECT next_number FROM document_series WHERE type = 'quote'"), "10201");
  // The two enquiries' counts add up to all 200 quotes.
  EXPECT_EQ(
      db_->Scalar("SELECT quote_count + (SELECT quote_count FROM enquiries WHERE id = 4) FROM enquiries "
                  "WHERE id = 3"),
      "200");

  // Ten revisions of one quote at once: ten distinct numbers, 1 to 10.
  std::string first = std::to_string(ids[0]);
  threads.clear();
  for (int t = 0; t < 10; ++t) {
    // first is captured by reference and outlives the threads, which are joined below.
    threads.emplace_back([&] { SendJSON("POST", "/api/v1/documents/" + first + "/revisions", "{}"); });
  }
  for (std::thread& t : threads) t.join();
  // Revisions share the quote's reference; 10 rows with 10 distinct revision numbers, all above 0
  // and at most 10, means exactly 1 to 10.
  EXPECT_EQ(
      db_->Scalar("SELECT CONCAT(COUNT(*), ' ', COUNT(DISTINCT revision), ' ', MAX(revision)) FROM documents "
                  "WHERE kez_reference = '" +
                  Reference(ids[0]) + "' AND revision > 0"),
      "10 10 10");
}

}  // namespace
}  // namespace kez
