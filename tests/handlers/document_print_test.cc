// GET /documents/{id}/print and /api/v1/documents/{id}/print through the live
// server: every kind of document of one sale prints as a PDF whose text
// carries the sale's names and the desk's figures, under a safe inline file
// name; a missing document is 404.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "handlers/sale_office.h"
#include "support/live_server.h"
#include "support/pdf_text.h"

namespace kez {
namespace {

using nlohmann::json;
using testing::HttpReply;
using testing::PdfBytesText;

// On top of the sale office seed, the customer's name and address 11 are rewritten in Polish
// letters. Combined with the Greek and en-dash text in the lines, the PDF text checks then catch
// characters lost in printing.
class DocumentPrintTest : public testing::LiveServerTest {
 protected:
  void SetUp() override {
    LiveServerTest::SetUp();
    // The customer is renamed after the seed runs, and the non-purchase-order papers are expected
    // to print the new name.
    db_->Exec(testing::SaleOfficeSql("Gauges for Zürich") +
              "UPDATE customers SET name = 'Zakład Wodny Łódź' WHERE id = 5;"
              "UPDATE addresses SET address = 'ul. Piotrkowska 12' WHERE id = 11;");
  }

  // The method expects a 201 and returns the new id. A failed reply gives 0, so callers can
  // ASSERT_NE on it without parsing an error body.
  int Created(const HttpReply& r) {
    EXPECT_EQ(r.status, 201) << r.body;
    return r.status == 201 ? json::parse(r.body)["id"].get<int>() : 0;
  }
  // Lines go through the API, so they get the same pricing as any line the desk adds.
  void AddLine(int document, const std::string& body) {
    HttpReply r = SendJSON("POST", "/api/v1/documents/" + std::to_string(document) + "/lines", body);
    EXPECT_EQ(r.status, 201) << r.body;
  }
  // A quote of enquiry 3 with a discounted line, an option and a TBA line.
  int PricedQuote() {
    const int quote = Created(SendJSON("POST", "/api/v1/enquiries/3/quotes", "{}"));
    // product_id ties this line to a product. The purchase order prints only lines with products,
    // which is why the seal kit is absent there.
    AddLine(quote, R"({"title":"Pressure gauge","description":"Glycerine filled, 0–16 bar","quantity":"4",)"
                   R"("unit_price":"125.00","discount_percent":"10","product_id":70})");
    // The option line has a price, but it must not count toward the total.
    AddLine(quote, R"({"title":"Spare seal kit","quantity":"1","unit_price":"42.00","option":true})");
    // A text price has no amount, so TBA prints in its place.
    AddLine(quote, R"({"title":"Commissioning in Ελλάδα","quantity":"1","text_price":"TBA"})");
    return quote;
  }
  // An empty prefix asks the page route; "/api/v1" asks the API route for the same document.
  HttpReply Print(int document, const std::string& prefix = "") {
    return Call("GET", prefix + "/documents/" + std::to_string(document) + "/print");
  }
};

TEST_F(DocumentPrintTest, EveryKindPrintsTheSaleWithTheDesksFigures) {
  const int quote = PricedQuote();
  json totals = json::parse(GetJSON("/api/v1/documents/" + std::to_string(quote) + "/totals").body);
  // Working the total: 4 × 125.00 is 500.00, and 10% off gives 450.00. The option and the TBA line
  // add nothing. GST of 10% is 45.00, so the total is 495.00, the figures each priced customer
  // paper must show.
  ASSERT_EQ(totals["total"], "495.00") << totals.dump();

  // priced says whether the paper may show money at all.
  struct Kind {
    std::string type, heading;
    bool priced;
  };
  const Kind kinds[] = {{"quote", "Quote", true},
                        {"orderAck", "Order acknowledgement", true},
                        {"invoice", "Tax invoice", true},
                        {"packingList", "Packing list", false},
                        {"purchaseOrder", "Purchase order", true}};
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.type);
    int id = quote;
    if (kind.type != "quote") {
      // Each other kind is made by converting the quote, so it shares the quote's lines and sale.
      HttpReply made = SendJSON("POST", "/api/v1/documents/" + std::to_string(quote) + "/convert",
                                R"({"type":")" + kind.type + R"("})");
      id = Created(made);
      ASSERT_NE(id, 0);
    }
    // The reference is read back from the table, so each kind's generated number need not be known
    // in advance.
    const std::string number =
        db_->Scalar("SELECT kez_reference FROM documents WHERE id = " + std::to_string(id));
    HttpReply r = Print(id);
    ASSERT_EQ(r.status, 200) << r.body << server_->Log();
    EXPECT_EQ(r.Header("Content-Type"), "application/pdf");
    // The name is the reference, then -r and the revision, which is 0 for all of these. It is
    // given both as a quoted filename and as the UTF-8 filename* form.
    EXPECT_EQ(r.Header("Content-Disposition"),
              "inline; filename=\"" + number + "-r0.pdf\"; filename*=UTF-8''" + number + "-r0.pdf");
    ASSERT_EQ(r.body.substr(0, 5), "%PDF-");
    // The PDF bytes are turned into text so the paper's words can be searched.
    const std::string text = PdfBytesText(r.body);
    EXPECT_NE(text.find(kind.heading), std::string::npos) << text;
    EXPECT_NE(text.find(number), std::string::npos) << text;
    EXPECT_NE(text.find("Pressure gauge"), std::string::npos) << text;
    EXPECT_NE(text.find("Glycerine filled, 0–16 bar"), std::string::npos) << text;
    if (kind.type == "purchaseOrder") {
      // To the principle of the product, with only the lines of its
      // products, unpriced until the principle's prices are entered; the
      // goods go to the customer.
      EXPECT_NE(text.find("Deliver to"), std::string::npos) << text;
      EXPECT_NE(text.find("Gauge Works"), std::string::npos) << text;
      EXPECT_NE(text.find("ul. Piotrkowska 12"), std::string::npos) << text;
      EXPECT_EQ(text.find("Spare seal kit"), std::string::npos) << text;
      // Until the principle's prices are entered, the lines print as $0.00.
      EXPECT_NE(text.find("$0.00"), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find("Zakład Wodny Łódź"), std::string::npos) << text;
      EXPECT_NE(text.find("Attention: Kim Contact"), std::string::npos) << text;
      EXPECT_NE(text.find("ul. Piotrkowska 12"), std::string::npos) << text;
      EXPECT_NE(text.find("Commissioning in Ελλάδα"), std::string::npos) << text;
    }
    if (kind.priced) {
      EXPECT_NE(text.find("Subtotal"), std::string::npos) << text;
      EXPECT_NE(text.find("GST 10%"), std::string::npos) << text;
    } else {
      // The packing list must carry no dollar sign anywhere.
      EXPECT_EQ(text.find('$'), std::string::npos) << text;
    }
    if (kind.priced && kind.type != "purchaseOrder") {
      EXPECT_NE(text.find("$450.00"), std::string::npos) << text;
      EXPECT_NE(text.find("10%"), std::string::npos) << text;
      EXPECT_NE(text.find("$45.00"), std::string::npos) << text;
      EXPECT_NE(text.find("$495.00"), std::string::npos) << text;
      // The option line is labelled Option, and the text price TBA prints as given.
      EXPECT_NE(text.find("Option"), std::string::npos) << text;
      EXPECT_NE(text.find("TBA"), std::string::npos) << text;
    }
    if (kind.type == "invoice") {
      // Only the invoice carries a due date and the 30-day payment terms.
      EXPECT_NE(text.find("Due date"), std::string::npos) << text;
      EXPECT_NE(text.find("Payment is due within 30 days"), std::string::npos) << text;
    }
  }
}

TEST_F(DocumentPrintTest, ApiPathAnswersTheSamePaper) {
  const int quote = PricedQuote();
  HttpReply page = Print(quote);
  HttpReply api = Print(quote, "/api/v1");
  ASSERT_EQ(api.status, 200) << api.body;
  EXPECT_EQ(api.Header("Content-Type"), "application/pdf");
  // The API and the page must give the same file name and the same printed text.
  EXPECT_EQ(api.Header("Content-Disposition"), page.Header("Content-Disposition"));
  EXPECT_EQ(PdfBytesText(api.body), PdfBytesText(page.body));
}

TEST_F(DocumentPrintTest, DocumentPageOffersThePdfAndItsPreview) {
  const int quote = PricedQuote();
  const std::string id = std::to_string(quote);
  HttpReply r = Call("GET", "/documents/view/" + id);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_NE(r.body.find("<a class=\"button is-link is-light\" href=\"/documents/" + id +
                        "/print\" target=\"_blank\" rel=\"noopener\">PDF</a>"),
            std::string::npos)
      << r.body;
  // The preview frame waits for the toggle before it loads.
  EXPECT_NE(r.body.find("data-src=\"/documents/" + id + "/print\""), std::string::npos) << r.body;
  // The leading space keeps this search from matching inside data-src. A plain src would make the
  // frame load straight away.
  EXPECT_EQ(r.body.find(" src=\"/documents/" + id + "/print\""), std::string::npos) << r.body;
}

TEST_F(DocumentPrintTest, MissingOrMalformedDocument) {
  // Both route families must refuse in the same way.
  for (const std::string prefix : {"", "/api/v1"}) {
    testing::ExpectTextError(Call("GET", prefix + "/documents/999/print"), 404, "Document not found");
    testing::ExpectTextError(Call("GET", prefix + "/documents/abc/print"), 400, "Invalid document ID");
  }
}

TEST_F(DocumentPrintTest, OddReferencesMakeASafeFileName) {
  const int quote = PricedQuote();
  // The SQL literal's \r and \n are read by MySQL as a real carriage return and line feed. So the
  // reference holds ü, a space, two double quotes, a slash, a semicolon, CR and LF.
  db_->Exec("UPDATE documents SET kez_reference = 'Zü \"7\"/x;\\r\\n', revision = 3 WHERE id = " +
            std::to_string(quote));
  HttpReply r = Print(quote);
  ASSERT_EQ(r.status, 200) << r.body;
  // In the plain name, ü, each quote, the slash, CR and LF become _, while the space and ; stay.
  // In filename*, ü is %C3%BC, the space %20, the quotes %22 and ; %3B, but the slash, CR and LF
  // are still _. Both names end in -r3 from the revision.
  EXPECT_EQ(r.Header("Content-Disposition"),
            "inline; filename=\"Z_ _7__x;__-r3.pdf\"; filename*=UTF-8''Z%C3%BC%20%227%22_x%3B__-r3.pdf");
}

TEST_F(DocumentPrintTest, DocumentOutsideAnySalePrints) {
  // A document made before the sale chain: no enquiry, no customer, no GST row.
  db_->Exec(
      "INSERT INTO documents (id, type, created, user_id, kez_reference, revision, pdf_filename, "
      "pdf_created_at, "
      "email_sent_at) VALUES (50, 'invoice', '2024-03-07 10:00:00', 1, 'INV-OLD', 1, '', '2024-01-01', "
      "'2024-01-01');"
      "INSERT INTO line_items (item_number, title, description, document_id, quantity, gross_unit_price, "
      "gross_price, net_unit_price, net_price) VALUES (1.00, 'Pump', 'Centrifugal', 50, '2', 100, 200, 100, "
      "200);");
  HttpReply r = Print(50);
  ASSERT_EQ(r.status, 200) << r.body << server_->Log();
  const std::string text = PdfBytesText(r.body);
  EXPECT_NE(text.find("Tax invoice"), std::string::npos) << text;
  // The date comes from the document's created time and is written out in words.
  EXPECT_NE(text.find("7 March 2024"), std::string::npos) << text;
  // The 200.00 line plus GST of 10% gives 220.00, even for a document with no sale row.
  EXPECT_NE(text.find("$220.00"), std::string::npos) << text;
  // rfind with position 0 tests only whether the header starts with this text.
  EXPECT_EQ(r.Header("Content-Disposition").rfind("inline; filename=\"INV-OLD-r1.pdf\"", 0), 0u);
}

}  // namespace
}  // namespace kez
