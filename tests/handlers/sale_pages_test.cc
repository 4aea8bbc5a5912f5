// The sale chain's page fragments through the live server: an enquiry's own
// documents and its new quote, the line editor that answers what the server
// worked out (and a refusal beside the field it names, with what was typed
// kept), the sale box of a draft and of an issued document, conversions
// refused when already made, and the details form.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "handlers/sale_office.h"
#include "support/live_server.h"

namespace kez {
namespace {

using testing::ExpectTextError;
using testing::Fields;
using testing::HttpReply;

// Plain substring search used for every check on a rendered fragment; it ignores where in the
// markup the text sits, so a pattern such as value="Cable" passes on any element that carries it.
bool Has(const std::string& body, const std::string& text) { return body.find(text) != std::string::npos; }

// Each test starts from a live server and a database seeded by SaleOfficeSql; the tests rely on
// seeded enquiries 3 and 4, customers 5 and 6, user 1 and products 70 and 80, and on ids such as
// 77 and 999 not existing.
class SalePagesTest : public testing::LiveServerTest {
 protected:
  void SetUp() override {
    LiveServerTest::SetUp();
    // The seed runs after the base SetUp, which is what provides db_.
    db_->Exec(testing::SaleOfficeSql("Gauges for the plant"));
  }

  // A form post as htmx sends it (or as a plain browser form).
  HttpReply Post(const std::string& target, const std::string& body, bool htmx = true) {
    // Only the HX-Request header marks a post as coming from htmx; leaving it off makes the same
    // request behave as a plain browser form, which the tests use to compare the two replies (303
    // or a 4xx status instead of a 200 fragment).
    Fields headers;
    if (htmx) headers.emplace_back("HX-Request", "true");
    return SendForm("POST", target, body, headers);
  }
  // The id of the document an htmx reply sends the browser to, or 0.
  static int RedirectedTo(const HttpReply& r) {
    std::string to = r.Header("HX-Redirect");
    // rfind at position 0 is a prefix test: a redirect anywhere else, or no header at all (an
    // empty string), gives 0.
    if (to.rfind("/documents/view/", 0) != 0) return 0;
    // The id is whatever follows the last slash; std::stoi throws if that tail is not a number,
    // which fails the test rather than returning 0.
    return std::stoi(to.substr(to.rfind('/') + 1));
  }
  // Creates a quote on the enquiry through the htmx route as user 1 and reads its id from
  // HX-Redirect; a failure is recorded but the test carries on with the id 0.
  int NewQuote(int enquiry) {
    HttpReply r = Post("/sales/enquiry/" + std::to_string(enquiry) + "/quote", "user_id=1");
    EXPECT_EQ(r.status, 200) << r.body;
    int id = RedirectedTo(r);
    EXPECT_GT(id, 0) << r.body;
    return id;
  }
  static std::string Doc(int id) { return "/sales/document/" + std::to_string(id); }
  HttpReply AddLine(int document, const std::string& body) { return Post(Doc(document) + "/lines", body); }
  // The newest line of a document is taken as its highest id, so this relies on line ids growing
  // with each insert.
  int LastLine(int document) {
    return std::stoi(
        db_->Scalar("SELECT MAX(id) FROM line_items WHERE document_id = " + std::to_string(document)));
  }
};

// Quote numbers come from one series shared by all enquiries: the first quote, on enquiry 3, is
// Q-10001 and the second, on enquiry 4, Q-10002. Each enquiry must list only its own, and an
// unknown enquiry gets the empty message instead of an error.
TEST_F(SalePagesTest, EachEnquiryListsItsOwnNumberedQuotes) {
  int mine = NewQuote(3);
  int theirs = NewQuote(4);
  HttpReply three = Call("GET", "/sales/enquiry/3/documents");
  ASSERT_EQ(three.status, 200) << three.body;
  // The closing quote in the pattern stops id 12 from matching a link to id 123.
  EXPECT_TRUE(Has(three.body, "/documents/view/" + std::to_string(mine) + "\"")) << three.body;
  EXPECT_TRUE(Has(three.body, "Quote Q-10001"));
  EXPECT_FALSE(Has(three.body, "/documents/view/" + std::to_string(theirs) + "\""));
  HttpReply four = Call("GET", "/sales/enquiry/4/documents");
  EXPECT_TRUE(Has(four.body, "Quote Q-10002")) << four.body;
  EXPECT_FALSE(Has(four.body, "Q-10001"));
  EXPECT_TRUE(Has(Call("GET", "/sales/enquiry/77/documents").body, "No documents yet."));

  // A plain form post is sent on with a 303.
  HttpReply plain = Post("/sales/enquiry/3/quote", "user_id=1", false);
  EXPECT_EQ(plain.status, 303);
  // Only the prefix of the Location is checked; the new document's id is not.
  EXPECT_EQ(plain.Header("Location").rfind("/documents/view/", 0), 0u) << plain.Header("Location");
}

// Each refusal is tried twice: htmx gets a 200 notification with no redirect, and the plain post
// gets the real status from plain_status.
TEST_F(SalePagesTest, NewQuoteRefusalsSayWhy) {
  struct Case {
    std::string target, body;
    int plain_status;
    std::string message;
  } cases[] = {
      {"/sales/enquiry/3/quote", "", 400, "Choose who is creating the quote."},
      {"/sales/enquiry/3/quote", "user_id=77", 400, "No user has the id 77"},
      {"/sales/enquiry/77/quote", "user_id=1", 404, "Enquiry not found"},
  };
  for (const Case& c : cases) {
    // htmx gets a notice it can show (a 4xx would not be swapped in).
    HttpReply r = Post(c.target, c.body);
    EXPECT_EQ(r.status, 200) << c.body;
    EXPECT_TRUE(Has(r.body, "notification")) << r.body;
    EXPECT_TRUE(Has(r.body, c.message)) << c.target << " " << c.body << " -> " << r.body;
    EXPECT_EQ(r.Header("HX-Redirect"), "");
    EXPECT_EQ(Post(c.target, c.body, false).status, c.plain_status) << c.target << " " << c.body;
  }
  // An enquiry id that does not parse is a plain-text 400 even for htmx, not a notification.
  ExpectTextError(Post("/sales/enquiry/x/quote", "user_id=1"), 400, "Invalid enquiry ID");
  // None of the refused posts may have left a document behind.
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM documents"), "0");
}

// The field names are the form's element ids; each case breaks one rule: a quantity with no
// number, a unit price beside a text price, both kinds of discount, a malformed price, a discount
// over 100 percent, no title or description, an unknown product, and a non-numeric item number.
TEST_F(SalePagesTest, ALineRefusalComesBackBesideItsFieldWithWhatWasTyped) {
  int quote = NewQuote(3);
  struct Case {
    std::string body, field;
  } cases[] = {
      {"title=Cable&quantity=some&unit_price=4.20", "sl-quantity"},
      {"title=Cable&quantity=1&unit_price=4.20&text_price=POA", "sl-text-price"},
      {"title=Cable&quantity=1&unit_price=4.20&discount_percent=5&discount_amount=1", "sl-discount-amount"},
      {"title=Cable&quantity=1&unit_price=4.2x", "sl-unit-price"},
      {"title=Cable&quantity=1&unit_price=4&discount_percent=101", "sl-discount-percent"},
      {"title=&description=&quantity=1", "sl-title"},
      {"title=Cable&quantity=1&product_id=999", "sl-product"},
      {"title=Cable&quantity=1&item_number=first", "sl-item-number"},
  };
  for (const Case& c : cases) {
    HttpReply r = AddLine(quote, c.body);
    ASSERT_EQ(r.status, 200) << c.body;
    // The refusal replaces the whole line form (outerHTML on #sale-line-form) rather than going
    // wherever the form's reply would normally be swapped.
    EXPECT_EQ(r.Header("HX-Retarget"), "#sale-line-form") << c.body;
    EXPECT_EQ(r.Header("HX-Reswap"), "outerHTML") << c.body;
    // No HX-Trigger means the line list and totals are not told to reload after a refusal.
    EXPECT_FALSE(r.HasHeader("HX-Trigger")) << c.body;
    EXPECT_TRUE(Has(r.body, "id=\"" + c.field + "-error\"")) << c.body << " -> " << r.body;
    EXPECT_TRUE(Has(r.body, "aria-describedby=\"" + c.field + "-error\"")) << c.body;
    // The typed title must come back in the form, except in the case where the title itself was
    // left empty.
    EXPECT_TRUE(Has(r.body, "value=\"Cable\"") || c.field == "sl-title") << c.body;
    // Without htmx: the plain 400 with the desk's words.
    EXPECT_EQ(Post(Doc(quote) + "/lines", c.body, false).status, 400) << c.body;
  }
  // What was typed goes back escaped, as typed.
  HttpReply r = AddLine(quote, "title=%3Cb%3EPipe%3C%2Fb%3E&quantity=lots&unit_price=12.50");
  // The title was posted URL-encoded as a bold tag and must return HTML-escaped inside the value;
  // "lots" and "12.50" come back exactly as typed, not cleared or reformatted.
  EXPECT_TRUE(Has(r.body, "value=\"&lt;b&gt;Pipe&lt;/b&gt;\"")) << r.body;
  EXPECT_TRUE(Has(r.body, "value=\"lots\""));
  EXPECT_TRUE(Has(r.body, "value=\"12.50\""));
  // Neither the eight cases nor the escaping check may have written a line.
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM line_items"), "0");
}

// Buffer: 25 × 12.35 = 308.75, less 10 percent is 277.875, shown as $277.88; the reply shows the
// server's figure, not the browser's.
TEST_F(SalePagesTest, SavedLinesShowTheServersFiguresAndRefreshTheTotals) {
  int quote = NewQuote(3);
  HttpReply added = AddLine(quote, "title=Buffer&quantity=25&unit_price=12.35&discount_percent=10");
  ASSERT_EQ(added.status, 200) << added.body;
  // This trigger is what makes the line list and the totals box reload after a save.
  EXPECT_EQ(added.Header("HX-Trigger"), "sale-lines-changed");
  EXPECT_TRUE(Has(added.body, "$277.88")) << added.body;
  // An empty form takes the place of the one that was sent.
  EXPECT_TRUE(Has(added.body, "id=\"sale-line-form\"") && Has(added.body, "hx-swap-oob=\"true\""));
  EXPECT_TRUE(Has(added.body, "Line 1 “Buffer” added."));
  // The out-of-band form has an empty title, so it is a fresh form and not the one that was sent.
  EXPECT_TRUE(Has(added.body, "id=\"sl-title\" name=\"title\" value=\"\""));
  const int buffer = LastLine(quote);

  // The 480 option and the POA line are checked later to be outside the totals; "1 day" is kept as
  // typed for the edit form.
  ASSERT_EQ(AddLine(quote, "title=Spare&quantity=1&unit_price=480&option=1").status, 200);
  ASSERT_EQ(AddLine(quote, "title=Calibration&quantity=1+day&text_price=POA").status, 200);
  const int calibration = LastLine(quote);
  // Cable has an amount discount instead of a percentage: 120 × 4.20 = 504.00, less 4 is 500.00.
  HttpReply amount = AddLine(quote, "title=Cable&quantity=120+m&unit_price=4.20&discount_amount=4");
  ASSERT_EQ(amount.status, 200);
  const int cable = LastLine(quote);

  HttpReply lines = Call("GET", Doc(quote) + "/lines");
  ASSERT_EQ(lines.status, 200) << lines.body;
  EXPECT_TRUE(Has(lines.body, "Option</span>")) << lines.body;
  EXPECT_TRUE(Has(lines.body, "not in the totals"));
  EXPECT_TRUE(Has(lines.body, ">POA<"));
  EXPECT_TRUE(Has(lines.body, "$500.00"));  // 120 × 4.20 − 4
  // The line list loads the totals box itself through hx-get.
  EXPECT_TRUE(Has(lines.body, "hx-get=\"/sales/document/" + std::to_string(quote) + "/totals\""));

  // The totals box and the JSON API give the same figures; the option and
  // the POA line are outside them.
  HttpReply totals = Call("GET", Doc(quote) + "/totals");
  ASSERT_EQ(totals.status, 200) << totals.body;
  // 777.88 is Buffer's 277.88 plus Cable's 500.00; the option and the POA line add nothing.
  auto api = nlohmann::json::parse(GetJSON("/api/v1/documents/" + std::to_string(quote) + "/totals").body);
  EXPECT_EQ(api["subtotal"], "777.88");
  for (const char* key : {"subtotal", "gst_amount", "total"}) {
    // The totals box must show each API figure as dollars, and the trailing "<" makes sure the
    // figure ends there.
    EXPECT_TRUE(Has(totals.body, "$" + api[key].get<std::string>() + "<")) << key << ": " << totals.body;
  }
  EXPECT_TRUE(Has(totals.body, "GST (10%)"));

  // The edit form starts from the line as it was typed.
  struct Edit {
    int line;
    std::vector<std::string> values;
  } edits[] = {
      {buffer,
       {"id=\"sl-quantity\" name=\"quantity\" value=\"25\"", "name=\"unit_price\" value=\"12.35\"",
        "name=\"discount_percent\" value=\"10\"", "name=\"discount_amount\" value=\"\""}},
      {cable, {"name=\"discount_percent\" value=\"\"", "name=\"discount_amount\" value=\"4.00\""}},
      {calibration,
       {"name=\"text_price\" value=\"POA\"", "name=\"unit_price\" value=\"\"", "value=\"1 day\""}},
  };
  for (const Edit& e : edits) {
    HttpReply form = Call("GET", Doc(quote) + "/lines/" + std::to_string(e.line) + "/edit");
    ASSERT_EQ(form.status, 200) << form.body;
    EXPECT_TRUE(Has(form.body, "hx-post=\"/sales/document/" + std::to_string(quote) + "/lines/" +
                                   std::to_string(e.line) + "\""));
    for (const std::string& v : e.values) EXPECT_TRUE(Has(form.body, v)) << v << " in " << form.body;
  }

  HttpReply edited =
      Post(Doc(quote) + "/lines/" + std::to_string(buffer), "title=Buffer&quantity=25&unit_price=12");
  EXPECT_EQ(edited.Header("HX-Trigger"), "sale-lines-changed");
  EXPECT_TRUE(Has(edited.body, "$300.00")) << edited.body;
  EXPECT_TRUE(Has(edited.body, "Line 1 “Buffer” saved."));
  HttpReply deleted = Post(Doc(quote) + "/lines/" + std::to_string(cable) + "/delete", "");
  EXPECT_EQ(deleted.Header("HX-Trigger"), "sale-lines-changed");
  EXPECT_FALSE(Has(deleted.body, "Cable"));
  // A delete sends back only the list, with no out-of-band form, so a half-typed new line stays in
  // place.
  EXPECT_FALSE(Has(deleted.body, "id=\"sale-line-form\"")) << "a delete leaves the form as it is";

  // Another document's line is not this one's.
  int other = NewQuote(4);
  // Line ids are checked against the document in the path: Buffer belongs to the first quote, so
  // through the other quote both edit and delete are 404 and the line still exists.
  EXPECT_EQ(Call("GET", Doc(other) + "/lines/" + std::to_string(buffer) + "/edit").status, 404);
  EXPECT_EQ(Post(Doc(other) + "/lines/" + std::to_string(buffer) + "/delete", "", false).status, 404);
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM line_items WHERE id = " + std::to_string(buffer)), "1");
}

// Issuing makes the panel and the line list read-only; the test then checks that the server, not
// only the page, refuses each write.
TEST_F(SalePagesTest, AnIssuedDocumentIsFrozen) {
  int quote = NewQuote(3);
  ASSERT_EQ(AddLine(quote, "title=Gauge&quantity=2&unit_price=95").status, 200);
  const int line = LastLine(quote);
  HttpReply panel = Call("GET", Doc(quote) + "/panel");
  EXPECT_TRUE(Has(panel.body, "id=\"sale-header-form\"")) << panel.body;
  EXPECT_TRUE(Has(panel.body, ">Draft<"));

  HttpReply issued = Post(Doc(quote) + "/issue", "");
  // Issue answers with a redirect back to the same document.
  EXPECT_EQ(RedirectedTo(issued), quote) << issued.body;
  panel = Call("GET", Doc(quote) + "/panel");
  EXPECT_TRUE(Has(panel.body, "Issued documents are frozen: make a new revision to change it."))
      << panel.body;
  // The state badge is now followed by the date of issue.
  EXPECT_TRUE(Has(panel.body, "Issued</span> on 20"));
  EXPECT_FALSE(Has(panel.body, "sale-header-form"));
  EXPECT_FALSE(Has(panel.body, "Edit details"));
  HttpReply lines = Call("GET", Doc(quote) + "/lines");
  EXPECT_TRUE(Has(lines.body, "$190.00")) << lines.body;
  EXPECT_FALSE(Has(lines.body, "id=\"sale-line-form\""));
  // No line keeps an edit or a delete link.
  EXPECT_FALSE(Has(lines.body, "/edit\""));
  EXPECT_FALSE(Has(lines.body, "/delete\""));

  // What the page no longer offers is refused all the same.
  struct Case {
    std::string target, body;
  } cases[] = {
      {Doc(quote) + "/header", "contact=Someone"},
      {Doc(quote) + "/issue", ""},
      {Doc(quote) + "/lines/" + std::to_string(line) + "/delete", ""},
  };
  for (const Case& c : cases) {
    // Plain posts get 409 Conflict; htmx gets a 200 fragment with a warning notice instead.
    EXPECT_EQ(Post(c.target, c.body, false).status, 409) << c.target;
    HttpReply r = Post(c.target, c.body);
    EXPECT_EQ(r.status, 200) << c.target;
    EXPECT_TRUE(Has(r.body, "is-warning")) << c.target << " -> " << r.body;
  }
  // Adding a line to an issued document is refused into the line form, as a bad field would be,
  // with the hint to make a revision; the quote still has only its one line.
  HttpReply add = AddLine(quote, "title=More&quantity=1&unit_price=1");
  EXPECT_EQ(add.Header("HX-Retarget"), "#sale-line-form");
  EXPECT_TRUE(Has(add.body, "make a new revision")) << add.body;
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM line_items WHERE document_id = " + std::to_string(quote)), "1");
}

// The panel of a quote offers four conversions; asking again for a kind it already has brings a
// confirmation, and only a post with again=1 goes ahead.
TEST_F(SalePagesTest, ConversionsAlreadyMadeAreOnlyMadeAgainWhenAskedFor) {
  int quote = NewQuote(3);
  ASSERT_EQ(AddLine(quote, "title=Gauge&quantity=2&unit_price=95&product_id=70").status, 200);
  ASSERT_EQ(AddLine(quote, "title=Valve&quantity=1&unit_price=40&product_id=80").status, 200);
  HttpReply panel = Call("GET", Doc(quote) + "/panel");
  for (const char* type : {"orderAck", "invoice", "packingList", "purchaseOrder"}) {
    EXPECT_TRUE(Has(panel.body, std::string("name=\"type\" value=\"") + type + "\"")) << type;
  }

  // The first orderAck goes straight through, redirecting to the new acknowledgement.
  int ack = RedirectedTo(Post(Doc(quote) + "/convert", "type=orderAck&user_id=1"));
  ASSERT_GT(ack, 0);
  HttpReply again = Post(Doc(quote) + "/convert", "type=orderAck&user_id=1");
  ASSERT_EQ(again.status, 200);
  // The second attempt shows a confirmation carrying again=1 and a link to the existing
  // acknowledgement, with no redirect.
  EXPECT_TRUE(Has(again.body, "Make another anyway")) << again.body;
  EXPECT_TRUE(Has(again.body, "name=\"again\" value=\"1\""));
  EXPECT_TRUE(Has(again.body, "href=\"/documents/view/" + std::to_string(ack) + "\""));
  EXPECT_EQ(Post(Doc(quote) + "/convert", "type=orderAck&user_id=1", false).status, 409);
  int second = RedirectedTo(Post(Doc(quote) + "/convert", "type=orderAck&user_id=1&again=1"));
  // The repeat is a new document with a higher id.
  EXPECT_GT(second, ack);

  // An acknowledgement converts onward but not back; its box says where it came from.
  HttpReply ack_panel = Call("GET", Doc(ack) + "/panel");
  EXPECT_TRUE(Has(ack_panel.body, "Quote Q-10001</a>")) << ack_panel.body;
  // An acknowledgement does not offer orderAck, and posting it anyway is refused outright, with no
  // way to insist.
  EXPECT_FALSE(Has(ack_panel.body, "value=\"orderAck\""));
  HttpReply refused = Post(Doc(ack) + "/convert", "type=orderAck&user_id=1");
  EXPECT_TRUE(Has(refused.body, "cannot be made into")) << refused.body;
  EXPECT_FALSE(Has(refused.body, "Make another anyway"));

  // A packing list carries no prices.
  int packing = RedirectedTo(Post(Doc(ack) + "/convert", "type=packingList&user_id=1"));
  HttpReply packed = Call("GET", Doc(packing) + "/lines");
  EXPECT_TRUE(Has(packed.body, "Gauge")) << packed.body;
  EXPECT_FALSE(Has(packed.body, "Unit price"));
  // Not even a dollar sign appears: the packing list's lines carry titles and quantities only.
  EXPECT_FALSE(Has(packed.body, "$"));
  EXPECT_FALSE(Has(packed.body, "name=\"unit_price\""));

  // Two principles, two purchase orders: the box lists them.
  HttpReply orders = Post(Doc(ack) + "/convert", "type=purchaseOrder&user_id=1");
  EXPECT_EQ(orders.Header("HX-Retarget"), "#sale-panel");
  EXPECT_TRUE(Has(orders.body, "Made 2 purchase orders")) << orders.body;
  EXPECT_TRUE(Has(orders.body, "PO-10001") && Has(orders.body, "PO-10002"));

  // Without user_id the conversion is refused before anything is made: htmx sees the message, a
  // plain post gets 400.
  HttpReply nobody = Post(Doc(quote) + "/convert", "type=invoice");
  EXPECT_TRUE(Has(nobody.body, "Choose who is making the document.")) << nobody.body;
  EXPECT_EQ(Post(Doc(quote) + "/convert", "type=invoice", false).status, 400);
}

// The reference "Q/1" is refused, and the reply re-renders the details form, still open, with
// every typed value and the chosen customer's name, not just its id.
TEST_F(SalePagesTest, TheDetailsFormKeepsARefusalBesideItsField) {
  int quote = NewQuote(3);
  HttpReply r = Post(Doc(quote) + "/header", "reference=Q%2F1&contact=Kim&gst=1&customer_id=5");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("HX-Retarget"), "#sale-header-form");
  EXPECT_TRUE(Has(r.body, "id=\"sh-reference-error\"")) << r.body;
  EXPECT_TRUE(Has(r.body, "value=\"Q/1\""));
  EXPECT_TRUE(Has(r.body, "value=\"Kim\""));
  EXPECT_TRUE(Has(r.body, "value=\"Riverland Water\"")) << "the chosen customer keeps its name";
  EXPECT_FALSE(Has(r.body, " hidden ")) << "the form stays open";
  EXPECT_EQ(Post(Doc(quote) + "/header", "reference=Q%2F1", false).status, 400);

  // A quote may keep its own reference Q-10001; this save moves it to customer 6 and turns GST
  // off.
  HttpReply saved =
      Post(Doc(quote) + "/header", "reference=Q-10001&contact=Kim&gst=0&customer_id=6&comments=Urgent");
  EXPECT_EQ(RedirectedTo(saved), quote) << saved.body;
  HttpReply panel = Call("GET", Doc(quote) + "/panel");
  EXPECT_TRUE(Has(panel.body, "Murray Mills")) << panel.body;
  EXPECT_TRUE(Has(panel.body, "No GST"));
  EXPECT_TRUE(Has(panel.body, "Urgent"));
  // The totals box follows the GST flag as well.
  EXPECT_TRUE(Has(Call("GET", Doc(quote) + "/totals").body, ">No GST<"));
}

// A GET on each write route is 405 and changes nothing: only the one quote exists and it is still
// a draft. The /lines/1 paths need not name a real line, since only the method is under test.
TEST_F(SalePagesTest, WritesArePostOnly) {
  int quote = NewQuote(3);
  for (const std::string& path :
       {std::string("/sales/enquiry/3/quote"), Doc(quote) + "/convert", Doc(quote) + "/issue",
        Doc(quote) + "/header", Doc(quote) + "/lines/1", Doc(quote) + "/lines/1/delete"}) {
    EXPECT_EQ(Call("GET", path).status, 405) << path;
  }
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM documents"), "1");
  EXPECT_EQ(db_->Scalar("SELECT state FROM document_sales WHERE document_id = " + std::to_string(quote)),
            "draft");
}

}  // namespace
}  // namespace kez
