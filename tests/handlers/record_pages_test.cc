// The pages that show how records hang together, through the running server:
// a customer's address, enquiry and document panels, the principles' pages
// with their attachments, the attachment download and the picker lists. The
// server works in a directory of the test's own so that stored files can be
// placed and checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "support/live_server.h"

namespace kez {
namespace {

namespace fs = std::filesystem;
using testing::ExpectTextError;
using testing::HttpReply;

// Fixture that runs the live server in a fresh temporary directory for each test, so files written
// under Files() are the ones the server reads. It seeds states, countries, principles, users, one
// status, two customers and three addresses, which the tests below look up by their fixed ids.
class RecordPagesTest : public testing::LiveServerTest {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so the name must be a writable array and is
    // read back from dir after the call succeeds.
    char dir[] = "/tmp/kez-record-pages-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    server_workdir_ = dir;
    // Templates and static assets are linked from the source tree rather than copied; the server
    // finds them relative to its working directory, so without the links neither pages nor the
    // /static mount would have anything to serve.
    for (const char* shared : {"templates", "static"}) {
      fs::create_directory_symlink(fs::path(KEZ_SOURCE_DIR) / shared, fs::path(dir) / shared);
    }
    // The attachments directory must exist before tests write into it; create_directories also
    // makes the webroot parent that the traversal test uses.
    fs::create_directories(Files());
    // The base SetUp has to run before seeding, because db_ is used straight after it.
    LiveServerTest::SetUp();
    // Each seed row backs a check. Victoria's NULL shortform makes its full name show; address 3
    // points at state 99, which no row has; user 11 is disabled and archived, so the user picker
    // leaves it out; and angle brackets in names test escaping.
    db_->Exec(
        "INSERT INTO states (id, name, shortform) VALUES (1, 'New South Wales', 'NSW'), (2, 'Victoria', "
        "NULL);"
        "INSERT INTO countries (id, name) VALUES (1, 'Australia'), (2, 'New Zealand');"
        "INSERT INTO principles (id, name, short_name, code) VALUES (1, 'Hartmann GmbH', 'HMT', 101), "
        "  (2, 'Valtelli S.p.A.', NULL, 102);"
        "INSERT INTO users (id, username, first_name, last_name, email, type, enabled, archived) VALUES "
        "  (1, 'jm', 'Jane', 'Morris', 'j@x', 'user', 1, 0), (10, 'cs', 'John', 'Smith', 's@x', 'contact', "
        "1, 0),"
        "  (11, 'old', 'Old', 'Hand', 'o@x', 'user', 0, 1);"
        "INSERT INTO statuses (id, name) VALUES (1, 'New');"
        "INSERT INTO customers (id, name, trading_name, created, notes, discount_pricing_policies, "
        "payment_terms, "
        "  customer_category_id, url, country_id) VALUES "
        "  (1, 'Riverland Water', '', NOW(), '', '', '', 1, '', 1), (2, 'River & <Sons>', '', NOW(), '', '', "
        "'', 1, '', 2);"
        "INSERT INTO addresses (id, name, address, city, state_id, country_id, customer_id, type, postcode) "
        "VALUES "
        "  (1, 'Head office', '12 Murray St', 'Berri', 1, 1, 1, 'both', '5343'),"
        "  (2, 'Plant <north>', 'Lot 4', 'Loxton', 2, 1, 1, 'ship', '5333'),"
        "  (3, 'Elsewhere', '1 Other Rd', 'Auckland', 99, 2, 2, 'bill', '1010');");
  }
  // Runs the base teardown first, then removes the whole working directory; remove_all deletes the
  // template and static symlinks themselves, not the source files they point to.
  void TearDown() override {
    LiveServerTest::TearDown();
    fs::remove_all(server_workdir_);
  }

  // Stored file names are resolved against this directory. Both a bare name and one starting with
  // attachments_files/ download in the tests below.
  fs::path Files() const { return fs::path(server_workdir_) / "webroot/attachments_files"; }

  // Inserts an enquiry made by user 1, with contact user 10, principle 1 and status 1, and returns
  // its id. The title is spliced into the SQL as it is, so it must not contain a single quote.
  int AddEnquiry(int customer, const std::string& title, int archived = 0) {
    db_->Exec(
        "INSERT INTO enquiries (created, title, user_id, customer_id, contact_user_id, principle_id, "
        "status_id, "
        "comments, archived) VALUES (NOW(), '" +
        title + "', 1, " + std::to_string(customer) + ", 10, 1, 1, '', " + std::to_string(archived) + ")");
    // The new id is read back as MAX(id), which holds while the test makes its inserts one at a
    // time.
    return std::stoi(db_->Scalar("SELECT MAX(id) FROM enquiries"));
  }
  // Inserts a quote whose bill_to is raw SQL, so callers pass NULL or an already quoted literal.
  // No column ties it to a sale or enquiry, so only its text could ever resemble a customer's.
  int AddDocument(const std::string& reference, const std::string& bill_to) {
    db_->Exec(
        "INSERT INTO documents (type, created, user_id, kez_reference, pdf_created_at, bill_to, "
        "email_sent_at) "
        "VALUES ('quote', NOW(), 1, '" +
        reference + "', '0000-00-00', " + bill_to + ", '0000-00-00')");
    return std::stoi(db_->Scalar("SELECT MAX(id) FROM documents"));
  }
  // A quote made for the enquiry as staff make it; its id.
  int NewQuote(int enquiry) {
    HttpReply r = SendForm("POST", "/sales/enquiry/" + std::to_string(enquiry) + "/quote", "user_id=1");
    EXPECT_EQ(r.status, 303) << r.body;
    std::string location = r.Header("Location");
    // The id is the last path segment of the redirect target, so a Location ending in "/42" gives
    // 42. An empty Location gives 0 instead of letting stoi throw.
    return location.empty() ? 0 : std::stoi(location.substr(location.rfind('/') + 1));
  }
  // Uses the name as both display name and filename, and records a size of 2048 bytes. The file
  // column is stored as given, so a test can point it at a missing, nested or outside path.
  int AddAttachment(int principle, const std::string& name, const std::string& file, const std::string& type,
                    int archived = 0) {
    db_->Exec(
        "INSERT INTO attachments (principle_id, created, modified, name, filename, file, type, size, "
        "description, "
        "archived) VALUES (" +
        std::to_string(principle) + ", NOW(), NOW(), '" + name + "', '" + name + "', '" + file + "', '" +
        type + "', 2048, 'about " + name + "', " + std::to_string(archived) + ")");
    return std::stoi(db_->Scalar("SELECT MAX(id) FROM attachments"));
  }
};

TEST_F(RecordPagesTest, CustomerAddressesAreATableWithNamesNotIds) {
  // Customer 1's two addresses each appear with city, state and postcode on one line, for example
  // "Berri NSW 5343".
  HttpReply r = Call("GET", "/customers/1/addresses");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(r.body.find("Head office"), std::string::npos);
  EXPECT_NE(r.body.find("Berri NSW 5343"), std::string::npos) << "state short form";
  EXPECT_NE(r.body.find("Loxton Victoria 5333"), std::string::npos) << "state name without a short form";
  EXPECT_NE(r.body.find("Australia"), std::string::npos);
  // Angle brackets in a stored name come out as HTML entities.
  EXPECT_NE(r.body.find("Plant &lt;north&gt;"), std::string::npos);
  EXPECT_EQ(r.body.find("Elsewhere"), std::string::npos) << "another customer's address";
  // Address 2's id appears in both its edit link and its delete URL attribute.
  EXPECT_NE(r.body.find("/customers/1/addresses/2/edit"), std::string::npos);
  EXPECT_NE(r.body.find("data-delete-url=\"/api/v1/addresses/2\""), std::string::npos);

  // A customer id with no addresses gets the empty message even though no customer 9 exists. Only
  // a non-numeric id is an error.
  EXPECT_NE(Call("GET", "/customers/9/addresses").body.find("No addresses yet"), std::string::npos);
  ExpectTextError(Call("GET", "/customers/x/addresses"), 400, "Invalid customer ID");
}

TEST_F(RecordPagesTest, AddressFormsOfferOnlyExistingStatesAndCountries) {
  HttpReply add = Call("GET", "/customers/2/addresses/new");
  ASSERT_EQ(add.status, 200) << add.body;
  // The add form posts to a path that carries the customer id. It defaults to the customer's own
  // country (2, New Zealand) and to type "both".
  EXPECT_NE(add.body.find("action=\"/addresses/add/2\""), std::string::npos);
  EXPECT_NE(add.body.find("<option value=\"2\" selected>New Zealand</option>"), std::string::npos)
      << "a new address starts in the customer's country";
  EXPECT_NE(add.body.find("<option value=\"both\" selected>"), std::string::npos);

  HttpReply edit = Call("GET", "/customers/1/addresses/2/edit");
  ASSERT_EQ(edit.status, 200) << edit.body;
  EXPECT_NE(edit.body.find("action=\"/addresses/edit/2\""), std::string::npos);
  // Editing posts to the address id, so the owning customer travels in a field.
  EXPECT_NE(edit.body.find("name=\"customer_id\" value=\"1\""), std::string::npos)
      << "the owner is sent back";
  EXPECT_NE(edit.body.find("<option value=\"2\" selected>Victoria</option>"), std::string::npos);
  EXPECT_NE(edit.body.find("value=\"Plant &lt;north&gt;\""), std::string::npos);

  // A state that no longer exists is not offered as chosen: the form asks for one.
  HttpReply dangling = Call("GET", "/customers/2/addresses/3/edit");
  // Address 3 has state_id 99, and no state row has that id.
  ASSERT_EQ(dangling.status, 200);
  // The missing id is not added as an option, and neither real state is preselected in its place.
  EXPECT_EQ(dangling.body.find("value=\"99\""), std::string::npos);
  EXPECT_EQ(std::regex_search(dangling.body,
                              std::regex(R"(<option value="\d+" selected>(New South Wales|Victoria))")),
            false);

  // An address is found only through its owner. Address 1 belongs to customer 1, so asking for it
  // under customer 2 gives the same 404 as an unknown id.
  ExpectTextError(Call("GET", "/customers/2/addresses/1/edit"), 404, "Address not found");
  ExpectTextError(Call("GET", "/customers/1/addresses/77/edit"), 404, "Address not found");
  // Unlike the addresses panel, the new-address form needs the customer to exist.
  ExpectTextError(Call("GET", "/customers/77/addresses/new"), 404, "Customer not found");
  ExpectTextError(Call("GET", "/customers/1/addresses/x/edit"), 400, "Invalid address ID");
}

TEST_F(RecordPagesTest, CustomerEnquiriesAndDocuments) {
  int mine = AddEnquiry(1, "Flow meters for Loxton");
  int archived = AddEnquiry(1, "Old trial", 1);
  int theirs = AddEnquiry(2, "Someone else");
  HttpReply enquiries = Call("GET", "/customers/1/enquiries");
  ASSERT_EQ(enquiries.status, 200) << enquiries.body;
  EXPECT_NE(enquiries.body.find("/enquiries/" + std::to_string(mine) + "\""), std::string::npos);
  // An archived enquiry stays in the list and is labelled Archived.
  EXPECT_NE(enquiries.body.find("/enquiries/" + std::to_string(archived) + "\""), std::string::npos);
  EXPECT_NE(enquiries.body.find("Archived"), std::string::npos);
  EXPECT_EQ(enquiries.body.find("/enquiries/" + std::to_string(theirs) + "\""), std::string::npos);
  EXPECT_NE(enquiries.body.find("HMT"), std::string::npos) << "principle by its short name";

  // Documents belong to a customer by their sale's link, never because their
  // reference or bill-to reads like one of its enquiries or its name.
  int by_reference = AddDocument("Flow meters for Loxton", "NULL");
  int by_bill_to = AddDocument("Q-9", "'Riverland Water\\n12 Murray St'");
  // These quotes are made through the server's enquiry route, which is the only way documents are
  // linked to an enquiry here, and through it to a customer.
  int quote = NewQuote(mine);
  int their_quote = NewQuote(theirs);
  // Fetches the customer's documents panel and reports whether it links to the document's view
  // page; every fetch must also return 200.
  auto listed = [&](int customer, int document) {
    HttpReply r = Call("GET", "/customers/" + std::to_string(customer) + "/documents");
    EXPECT_EQ(r.status, 200) << r.body;
    return r.body.find("/documents/view/" + std::to_string(document) + "\"") != std::string::npos;
  };
  EXPECT_TRUE(listed(1, quote));
  EXPECT_TRUE(listed(2, their_quote));
  // The look-alike documents and customer 2's quote are all absent from customer 1's panel.
  for (int id : {by_reference, by_bill_to, their_quote}) EXPECT_FALSE(listed(1, id)) << id;
  EXPECT_FALSE(listed(2, quote));
}

TEST_F(RecordPagesTest, PrincipleAttachmentsAreListedAndDownloaded) {
  // The length of 10 keeps the bytes after the embedded NUL, which a C string literal would cut
  // off; the download must return all of them unchanged.
  std::ofstream(Files() / "1700000000_list.pdf", std::ios::binary) << std::string("%PDF-1.4\0\xff", 10);
  // HTML with a script, used to check how stored text/html is served.
  std::ofstream(Files() / "old.html") << "<script>alert(1)</script>";
  // Five rows: a readable file, HTML stored under a prefixed path, an archived row sharing the
  // first file, another principle's row, and a row whose file does not exist.
  int listed = AddAttachment(1, "Price list 2025", "1700000000_list.pdf", "application/pdf");
  int html = AddAttachment(1, "page.html", "attachments_files/old.html", "text/html");
  int archived = AddAttachment(1, "Superseded", "1700000000_list.pdf", "application/pdf", 1);
  int other = AddAttachment(2, "Other principle", "x", "text/plain");
  int missing = AddAttachment(1, "Lost file", "gone.pdf", "application/pdf");

  HttpReply page = Call("GET", "/principles/1");
  ASSERT_EQ(page.status, 200) << page.body;
  EXPECT_NE(page.body.find("Hartmann GmbH"), std::string::npos);
  // The principle page carries principle_id 1 as a field value.
  EXPECT_NE(page.body.find("name=\"principle_id\" value=\"1\""), std::string::npos);
  HttpReply list = Call("GET", "/principles/1/attachments");
  ASSERT_EQ(list.status, 200) << list.body;
  EXPECT_NE(list.body.find("Price list 2025"), std::string::npos);
  // The stored 2048-byte size is shown as 2 KB.
  EXPECT_NE(list.body.find("2 KB"), std::string::npos);
  EXPECT_NE(list.body.find("/attachments/download/" + std::to_string(html) + "\""), std::string::npos);
  // Archived rows and other principles' rows are left out of the list, though the archived row
  // still downloads below.
  EXPECT_EQ(list.body.find("Superseded"), std::string::npos);
  EXPECT_EQ(list.body.find("Other principle"), std::string::npos);
  // A row whose file is not on the server says so instead of offering a download.
  EXPECT_NE(list.body.find("Lost file"), std::string::npos);
  EXPECT_NE(list.body.find("File missing"), std::string::npos);
  EXPECT_EQ(list.body.find("/attachments/download/" + std::to_string(missing) + "\""), std::string::npos);

  HttpReply pdf = Call("GET", "/attachments/download/" + std::to_string(listed));
  ASSERT_EQ(pdf.status, 200) << pdf.body;
  EXPECT_EQ(pdf.body, std::string("%PDF-1.4\0\xff", 10));
  EXPECT_EQ(pdf.Header("Content-Type"), "application/pdf");
  // The filename is sent twice: once quoted, and once percent-encoded as UTF-8 after filename*,
  // where each space becomes %20.
  EXPECT_EQ(pdf.Header("Content-Disposition"),
            "attachment; filename=\"Price list 2025\"; filename*=UTF-8''Price%20list%202025");
  EXPECT_EQ(pdf.Header("X-Content-Type-Options"), "nosniff");

  // A stored page is never served as one; an archived row is still readable.
  HttpReply stored_html = Call("GET", "/attachments/download/" + std::to_string(html));
  ASSERT_EQ(stored_html.status, 200);
  // A stored text/html type is replaced by application/octet-stream, and the file is still offered
  // as an attachment.
  EXPECT_EQ(stored_html.Header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(stored_html.Header("Content-Disposition").rfind("attachment;", 0), 0u);
  EXPECT_EQ(Call("GET", "/attachments/download/" + std::to_string(archived)).status, 200);

  // The two messages tell a known row whose file is absent ("x" was never written) from an id that
  // has no row.
  ExpectTextError(Call("GET", "/attachments/download/" + std::to_string(other)), 404, "File not found");
  ExpectTextError(Call("GET", "/attachments/download/999"), 404, "Attachment not found");
  ExpectTextError(Call("GET", "/attachments/download/abc"), 400, "Invalid attachment ID");
  ExpectTextError(Call("GET", "/principles/9"), 404, "Principle not found");
  ExpectTextError(Call("GET", "/principles/x/attachments"), 400, "Invalid principle ID");
}

TEST_F(RecordPagesTest, DownloadsNeverLeaveTheAttachmentsDirectory) {
  // The secret sits in webroot, one level above the attachments directory, where "../secret.txt"
  // would land.
  std::ofstream(fs::path(server_workdir_) / "webroot/secret.txt") << "secret";
  // link.txt lies inside the directory but points outside it, so the stored name alone looks
  // harmless.
  fs::create_symlink(fs::path(server_workdir_) / "webroot/secret.txt", Files() / "link.txt");
  fs::create_directory(Files() / "folder");
  for (std::string file :
       {"../secret.txt", "attachments_files/../secret.txt", "/etc/passwd", "link.txt", "folder", "..", ""}) {
    // Labels any failure with the stored path being tried.
    SCOPED_TRACE(file);
    int id = AddAttachment(1, "x", file, "text/plain");
    HttpReply r = Call("GET", "/attachments/download/" + std::to_string(id));
    ExpectTextError(r, 404, "File not found");
  }
}

TEST_F(RecordPagesTest, PickerListsNameEveryChoice) {
  HttpReply users = Call("GET", "/lookups/users");
  ASSERT_EQ(users.status, 200) << users.body;
  // Only enabled, unarchived users are listed. Each user's group comes from their type and their
  // name joins first and last names; the body ends with a newline.
  EXPECT_EQ(users.Header("Content-Type"), "application/json");
  EXPECT_EQ(
      users.body,
      R"([{"group":"user","id":1,"name":"Jane Morris"},{"group":"contact","id":10,"name":"John Smith"}])"
      "\n");
  // A principle without a short name has no "short" key at all.
  EXPECT_EQ(Call("GET", "/lookups/principles").body,
            R"([{"id":1,"name":"Hartmann GmbH","short":"HMT"},{"id":2,"name":"Valtelli S.p.A."}])"
            "\n");
  // States are listed by name only, even New South Wales, which has a shortform.
  EXPECT_EQ(Call("GET", "/lookups/states").body,
            R"([{"id":1,"name":"New South Wales"},{"id":2,"name":"Victoria"}])"
            "\n");
  db_->Exec("INSERT INTO product_categories (id, name) VALUES (2, 'Pumps'), (1, 'Flow & level')");
  EXPECT_EQ(Call("GET", "/lookups/product-categories").body,
            R"([{"id":1,"name":"Flow \u0026 level"},{"id":2,"name":"Pumps"}])"
            "\n");
  // An empty table gives an empty array, not null.
  EXPECT_EQ(Call("GET", "/lookups/customer-categories").body, "[]\n");
  ExpectTextError(Call("GET", "/lookups/secrets"), 404, "No such list");
}

TEST_F(RecordPagesTest, FormsShowStoredValuesAsTheyAre) {
  int id = AddEnquiry(1, "Timed");
  // The stored time has fractional seconds.
  db_->Exec("UPDATE enquiries SET submitted = '2024-03-07 06:15:43.120000' WHERE id = " + std::to_string(id));
  HttpReply form = Call("GET", "/enquiries/" + std::to_string(id) + "/edit");
  ASSERT_EQ(form.status, 200) << form.body;
  // The input value shows the time to the second with a T separator. data-stored keeps the full
  // value, with + escaped as &#43;.
  EXPECT_NE(form.body.find("value=\"2024-03-07T06:15:43\""), std::string::npos) << "the time to the second";
  EXPECT_NE(form.body.find("data-stored=\"2024-03-07 06:15:43.12 &#43;0000 UTC\""), std::string::npos);
  EXPECT_NE(form.body.find("value=\"Riverland Water\""), std::string::npos) << "the customer by name";

  // Only issue_date holds a real date; dispatch_date and date_arrived are stored as zero dates.
  db_->Exec(
      "INSERT INTO purchase_orders (id, issue_date, dispatch_date, date_arrived, title, principle_id, "
      "principle_reference, document_id, ordered_from, description, dispatch_by, deliver_to, "
      "shipping_instructions, jobs_text, freight_forwarder_text, parent_purchase_order_id) VALUES "
      "(1, '2024-05-01', '0000-00-00', '0000-00-00', 'Seals', 2, '', 0, '', '', '', '', '', '', '', 0)");
  HttpReply po_form = Call("GET", "/purchase-orders/1/edit");
  ASSERT_EQ(po_form.status, 200) << po_form.body;
  EXPECT_NE(
      po_form.body.find("id=\"issue_date\" name=\"issue_date\" data-kind=\"time\" value=\"2024-05-01\""),
      std::string::npos);
  // A zero date becomes an empty value and never 0001-01-01, and the order's page shows it as "Not
  // yet".
  EXPECT_NE(po_form.body.find("id=\"date_arrived\" name=\"date_arrived\" data-kind=\"time\" value=\"\""),
            std::string::npos);
  EXPECT_EQ(po_form.body.find("0001-01-01"), std::string::npos);
  HttpReply po_page = Call("GET", "/purchase-orders/1");
  EXPECT_EQ(po_page.body.find("0001-01-01"), std::string::npos);
  EXPECT_NE(po_page.body.find("Not yet"), std::string::npos);
}

}  // namespace
}  // namespace kez
