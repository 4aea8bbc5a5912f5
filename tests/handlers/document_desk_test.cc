// The document pages' own routes (/document_desk/...): the new-document
// form, creating and revising documents, the PDF file fragment, the totals
// that must equal the PDF's, an enquiry's quotes and the pickers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/golden.h"
#include "support/live_server.h"

namespace kez {
namespace {

namespace fs = std::filesystem;
using testing::Fields;
using testing::HttpReply;

class DocumentDeskTest : public testing::LiveServerTest {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the template has to be a writable array rather than
    // a pointer to a string literal.
    char dir[] = "/tmp/kez-desk-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // The PDF checks below look for webroot/pdf under this directory, so it is set before the base
    // SetUp runs.
    server_workdir_ = dir;
    // Links keep the templates and static files in the source tree; remove_all in TearDown deletes
    // the links themselves and not what they point to.
    fs::create_directory_symlink(fs::path(KEZ_SOURCE_DIR) / "templates", fs::path(dir) / "templates");
    fs::create_directory_symlink(fs::path(KEZ_SOURCE_DIR) / "static", fs::path(dir) / "static");
    // Rows can only be inserted after the base SetUp, because db_ comes from it.
    LiveServerTest::SetUp();
    // User 9 is a customer contact and also the enquiry's contact, so the tests can check that
    // contacts never own documents. Address 12 has state_id 0 and country 2, so its printed form
    // drops the state and names the country instead. Enquiry 3 links customer 5 to billing address
    // 11 and shipping address 12.
    db_->Exec(
        "INSERT INTO users (id, username, first_name, last_name, email, type, enabled, archived) VALUES "
        "(1, 'jo', 'Jo', 'Bloggs', 'jo@example.com', 'user', 1, 0),"
        "(2, 'ann', 'Ann', 'Lee', 'ann@example.com', 'user', 1, 0),"
        "(9, 'c.kim', 'Kim', 'Contact', 'kim@customer.example', 'contact', 1, 0);"
        "INSERT INTO states (id, name, shortform) VALUES (4, 'South Australia', 'SA');"
        "INSERT INTO countries (id, name) VALUES (1, 'Australia'), (2, 'New Zealand');"
        "INSERT INTO customers (id, name, trading_name, created, notes, discount_pricing_policies, "
        "payment_terms, customer_category_id) VALUES "
        "(5, 'Riverland Water', '', NOW(), '', '', '', 0);"
        "INSERT INTO addresses (id, name, address, city, state_id, country_id, customer_id, type, postcode) "
        "VALUES "
        "(11, 'Head office', '12 Murray Street', 'Berri', 4, 1, 5, 'bill', '5343'),"
        "(12, 'Mill', '2 Mill Road', 'Kawerau', 0, 2, 5, 'ship', '3127');"
        "INSERT INTO enquiries (id, created, title, user_id, customer_id, contact_id, contact_user_id, "
        "state_id, "
        "country_id, principle_id, status_id, comments, principle_code, gst, billing_address_id, "
        "shipping_address_id, posted, archived) VALUES "
        "(3, NOW(), 'Pumps for Berri', 1, 5, 9, 9, 4, 1, 0, 0, '', 0, 1, 11, 12, 0, 0);");
  }
  // The server is stopped first, so nothing is still writing into the directory when it is
  // removed.
  void TearDown() override {
    LiveServerTest::TearDown();
    fs::remove_all(server_workdir_);
  }

  // Requests are marked as htmx by default, so refusals come back as 200 fragments. Passing false
  // gives the plain replies the tests compare against: 400 on a refusal, 303 on success.
  HttpReply Post(const std::string& target, const std::string& body, bool htmx = true) {
    Fields headers;
    if (htmx) headers.emplace_back("HX-Request", "true");
    return SendForm("POST", target, body, headers);
  }

  // Inserts a bare quote owned by user 1 straight into the table, with no desk checks. It has zero
  // pdf and email dates, and a bill_to that a revision is expected to copy.
  void AddQuote(int id, const std::string& reference, int revision) {
    db_->Exec(
        "INSERT INTO documents (id, type, created, user_id, kez_reference, revision, pdf_created_at, "
        "email_sent_at, bill_to) VALUES (" +
        std::to_string(id) + ", 'quote', NOW(), 1, '" + reference + "', " + std::to_string(revision) +
        ", '0000-00-00', '0000-00-00', 'Riverland Water')");
  }
};

TEST_F(DocumentDeskTest, EnquiryFormOffersStaffAndTheEnquirysAddresses) {
  auto r = Call("GET", "/document_desk/new_form?type=quote&enquiry_id=3");
  ASSERT_EQ(r.status, 200) << r.body;
  // The quote is tied to the enquiry by its id, never by its title.
  EXPECT_NE(r.body.find("name=\"enquiry_id\" value=\"3\""), std::string::npos) << r.body;
  // The enquiry's title must not appear as a prefilled value anywhere in the form.
  EXPECT_EQ(r.body.find("value=\"Pumps for Berri\""), std::string::npos);
  // Jo is a staff user, so Jo is offered as an owner.
  EXPECT_NE(r.body.find(">Jo Bloggs</option>"), std::string::npos);
  EXPECT_EQ(r.body.find("Kim Contact"), std::string::npos) << "customer contacts do not own documents";
  // The enquiry's billing address is chosen and written out for printing;
  // the shipping one abroad names its country.
  EXPECT_NE(r.body.find("Riverland Water\n12 Murray Street\nBerri SA 5343</textarea>"), std::string::npos)
      << r.body;
  EXPECT_NE(r.body.find("Riverland Water\nMill\n2 Mill Road\nKawerau 3127\nNew Zealand</textarea>"),
            std::string::npos);

  // An enquiry that does not exist gives 404, but an id that is not a number gives 400.
  EXPECT_EQ(Call("GET", "/document_desk/new_form?enquiry_id=77").status, 404);
  EXPECT_EQ(Call("GET", "/document_desk/new_form?enquiry_id=x").status, 400);
}

TEST_F(DocumentDeskTest, CreateRefusesWhatCannotBecomeADocument) {
  // Each case pairs a form body with the notice text that its refusal must contain.
  struct Case {
    std::string body, message;
  } cases[] = {
      {"type=memo&user_id=1&kez_reference=Q1", "Choose the kind of document."},
      {"type=quote&kez_reference=Q1", "Choose who is creating the document."},
      {"type=quote&user_id=77&kez_reference=Q1", "The chosen user does not exist; choose another."},
      {"type=quote&user_id=1&kez_reference=Q1%2F2", "A reference cannot contain / or \\"},
      {"type=quote&user_id=1&kez_reference=Q1&revision=-1", "The revision must be a whole number"},
  };
  // Every reply is collected under its body and compared with the stored golden file only at
  // Check(), after the loop.
  testing::GoldenReplies notices("tests/handlers/golden/desk_refusals.txt");
  for (const Case& c : cases) {
    auto r = Post("/document_desk/create", c.body);
    notices.Add(c.body, r);
    // An htmx refusal still answers 200, so the fragment carrying the is-danger notice can be
    // swapped into the page.
    EXPECT_EQ(r.status, 200) << c.body;
    EXPECT_NE(r.body.find("is-danger"), std::string::npos) << c.body;
    EXPECT_NE(r.body.find(c.message), std::string::npos) << c.body << " -> " << r.body;
    // Without htmx the same refusal is a plain 400.
    EXPECT_EQ(Post("/document_desk/create", c.body, false).status, 400) << c.body;
  }
  notices.Check();
  // Neither the htmx nor the plain attempts stored a row.
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM documents"), "0");
}

TEST_F(DocumentDeskTest, CreateStoresTheFormAndGoesToTheView) {
  // The + signs decode to spaces, and the padded reference is expected back trimmed. %0A becomes a
  // real newline in bill_to. The empty ship_to and shipping_details are expected as NULL, and the
  // revision defaults to 0.
  auto r = Post("/document_desk/create",
                "type=quote&user_id=2&kez_reference=+Pumps+for+Berri+&bill_to=Riverland%0AWater&ship_to=&"
                "shipping_details=");
  ASSERT_EQ(r.status, 200) << r.body;
  // Only one document exists at this point, so the single scalar is its id.
  std::string id = db_->Scalar("SELECT id FROM documents");
  EXPECT_EQ(r.Header("HX-Redirect"), "/documents/view/" + id);
  // CONCAT_WS skips NULL arguments, so the IS NULL tests are used to show that the empty fields
  // were stored as NULL rather than as ''.
  EXPECT_EQ(db_->Scalar("SELECT CONCAT_WS('|', type, user_id, kez_reference, revision, bill_to, "
                        "ship_to IS NULL, shipping_details IS NULL) FROM documents"),
            "quote|2|Pumps for Berri|0|Riverland\nWater|1|1");
  // Created is compared with UTC_TIMESTAMP, so the stored time must be UTC and recent.
  EXPECT_EQ(db_->Scalar("SELECT TIMESTAMPDIFF(MINUTE, created, UTC_TIMESTAMP()) < 5 FROM documents"), "1");

  // Without htmx, success is a 303 with a Location header instead of HX-Redirect.
  auto plain = Post("/document_desk/create", "type=invoice&user_id=1&kez_reference=INV9", false);
  EXPECT_EQ(plain.status, 303);
  EXPECT_NE(plain.Header("Location").find("/documents/view/"), std::string::npos);

  // A reference another document carries would share its PDF file: refused.
  auto again = Post("/document_desk/create", "type=packingList&user_id=1&kez_reference=INV9");
  EXPECT_NE(again.body.find("exists already"), std::string::npos) << again.body;
  // No reference: the next number of the kind; an enquiry links it by id.
  ASSERT_EQ(Post("/document_desk/create", "type=quote&user_id=1&kez_reference=+&enquiry_id=3").status, 200);
  // d.id > id leaves out the first quote, which kept the reference it was given.
  EXPECT_EQ(
      db_->Scalar("SELECT CONCAT_WS('|', d.kez_reference, s.enquiry_id, s.customer_id) FROM documents d "
                  "JOIN document_sales s ON s.document_id = d.id WHERE d.type = 'quote' AND d.id > " +
                  id),
      "Q-10001|3|5");
  // There are three rows: the first quote, the invoice and the numbered quote. The refused packing
  // list added none.
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM documents"), "3");
}

TEST_F(DocumentDeskTest, APurchaseOrderGoesToAPrincipleAndCanBePrinted) {
  db_->Exec("INSERT INTO principles (id, name, short_name, code) VALUES (7, 'Gauge Works', 'GW', 0)");
  // An empty reference is not enough for a purchase order: the principle is checked as well.
  auto refused = Post("/document_desk/create", "type=purchaseOrder&user_id=1&kez_reference=");
  EXPECT_NE(refused.body.find("Choose the principle the purchase order goes to."), std::string::npos)
      << refused.body;
  ASSERT_EQ(
      Post("/document_desk/create", "type=purchaseOrder&user_id=1&kez_reference=&principle_id=7").status,
      200);
  std::string id = db_->Scalar("SELECT id FROM documents WHERE type = 'purchaseOrder'");
  // The purchase_orders row takes the generated number as its title and copies the principle's
  // name into ordered_from.
  EXPECT_EQ(db_->Scalar("SELECT CONCAT_WS('|', title, principle_id, ordered_from) FROM purchase_orders "
                        "WHERE document_id = " +
                        id),
            "PO-10001|7|Gauge Works");
  // The PDF route writes under the server's working directory, and the file is named after the
  // purchase order's title.
  auto pdf = Call("GET", "/documents/pdf/" + id);
  EXPECT_EQ(pdf.status, 200) << pdf.body;
  EXPECT_TRUE(fs::exists(fs::path(server_workdir_) / "webroot/pdf/PO-10001.pdf"));
}

TEST_F(DocumentDeskTest, ReviseTakesTheNextRevisionOfTheReferenceAndCopiesTheLines) {
  // Q7 exists at revisions 0 and 2, and Q8 at revision 5. Revising document 1 must take Q7's
  // highest revision plus one, which is 3, and must ignore Q8's 5.
  AddQuote(1, "Q7", 0);
  AddQuote(2, "Q7", 2);
  AddQuote(3, "Q8", 5);
  db_->Exec(
      "INSERT INTO line_items (item_number, `option`, quantity, title, description, document_id, product_id, "
      "has_text_prices, has_price, unit_price_string, gross_price_string, gross_unit_price, "
      "discount_percent, "
      "gross_price) VALUES "
      "(1.00, 0, '4', 'Meter', 'DN100', 1, NULL, 0, 1, NULL, NULL, 3850, 10, 13860),"
      "(2.50, 1, '1 lot', 'Buffers', '', 1, NULL, 1, 0, 'POA', 'POA', NULL, NULL, NULL)");

  // Revising the original after revision 2 exists gives revision 3.
  auto r = Post("/document_desk/revise/1", "user_id=2");
  ASSERT_EQ(r.status, 200) << r.body;
  // The revision is inserted after the explicit ids 1 to 3, so it holds the largest id.
  std::string id = db_->Scalar("SELECT MAX(id) FROM documents");
  EXPECT_EQ(r.Header("HX-Redirect"), "/documents/view/" + id);
  // The owner comes from the form, while the reference and bill_to come from the original.
  EXPECT_EQ(
      db_->Scalar(
          "SELECT CONCAT_WS('|', kez_reference, revision, user_id, bill_to) FROM documents WHERE id = " + id),
      "Q7|3|2|Riverland Water");
  // COALESCE shows the numeric gross price for the priced line and the text for the POA line. The
  // decimal column prints 13860 as 13860.00.
  EXPECT_EQ(db_->Scalar("SELECT GROUP_CONCAT(CONCAT_WS('/', item_number, `option`, quantity, title, "
                        "COALESCE(gross_price, gross_price_string)) ORDER BY item_number SEPARATOR ';') "
                        "FROM line_items WHERE document_id = " +
                        id),
            "1.00/0/4/Meter/13860.00;2.50/1/1 lot/Buffers/POA");
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM line_items WHERE document_id = 1"), "2")
      << "the original keeps its lines";

  // An unknown user gives the "does not exist" notice instead of a new revision.
  EXPECT_EQ(Post("/document_desk/revise/3", "user_id=77").body.find("does not exist") != std::string::npos,
            true);
  // A document that does not exist gives 404 even with an empty form.
  EXPECT_EQ(Post("/document_desk/revise/99", "").status, 404);
}

TEST_F(DocumentDeskTest, PdfFileSaysWhetherTheFileExists) {
  // The reference contains a space and the revision is 2. The expected name follows the quote
  // layout's own naming, and the reply must show that name even before any file exists.
  AddQuote(1, "Q 1", 2);
  db_->Exec(
      "INSERT INTO documents (id, type, created, user_id, kez_reference, pdf_created_at, email_sent_at) "
      "VALUES (2, 'invoice', NOW(), 1, 'INV1', '0000-00-00', '0000-00-00'),"
      "(3, 'purchaseOrder', NOW(), 1, 'PO1', '0000-00-00', '0000-00-00')");
  auto missing = Call("GET", "/document_desk/pdf_file/1");
  ASSERT_EQ(missing.status, 200);
  EXPECT_NE(missing.body.find("No PDF file yet"), std::string::npos);
  EXPECT_NE(missing.body.find("Q 1.2_2.pdf"), std::string::npos) << "named as the quote layout names it";

  // The file is written by hand, so this shows the route only looks for the file and does not make
  // it.
  fs::create_directories(fs::path(server_workdir_) / "webroot/pdf");
  std::ofstream(fs::path(server_workdir_) / "webroot/pdf/Q 1.2_2.pdf") << "%PDF-1.3 test";
  // generated=1 is what turns on the success notice and the preview frame.
  auto found = Call("GET", "/document_desk/pdf_file/1?generated=1");
  EXPECT_NE(found.body.find("The PDF was generated"), std::string::npos);
  // The link escapes the space as %20 and carries a v= query after the name.
  EXPECT_NE(found.body.find("href=\"/pdf/Q%201.2_2.pdf?v="), std::string::npos) << found.body;
  EXPECT_NE(found.body.find("<iframe"), std::string::npos);
  EXPECT_EQ(Call("GET", "/document_desk/pdf_file/1").body.find("<iframe"), std::string::npos)
      << "the preview is for the file just written";

  // Invoices get no file fragment. Purchase order 3 has no purchase_orders row, so its file name
  // cannot be worked out.
  EXPECT_NE(Call("GET", "/document_desk/pdf_file/2").body.find("Only quotes and purchase orders"),
            std::string::npos);
  EXPECT_NE(Call("GET", "/document_desk/pdf_file/3").body.find("No purchase order is recorded"),
            std::string::npos);
  EXPECT_EQ(Call("GET", "/document_desk/pdf_file/9").status, 404);
}

TEST_F(DocumentDeskTest, PickersListStaffAndTheCustomersAddresses) {
  auto users = Call("GET", "/document_desk/user_options");
  EXPECT_NE(users.body.find("<option value=\"2\">Ann Lee</option>"), std::string::npos) << users.body;
  // The contact is left out of the staff picker.
  EXPECT_EQ(users.body.find("Kim"), std::string::npos);

  auto addresses = Call("GET", "/document_desk/address_options/5");
  // Each address reads as name, street, city with state and postcode, and then its type in words.
  EXPECT_NE(addresses.body.find("Head office — 12 Murray Street, Berri SA 5343 (billing)"), std::string::npos)
      << addresses.body;
  EXPECT_NE(addresses.body.find("(shipping)"), std::string::npos);
  // Asking for the addresses of a customer that does not exist gives 404.
  EXPECT_EQ(Call("GET", "/document_desk/address_options/99").status, 404);
}

}  // namespace
}  // namespace kez
