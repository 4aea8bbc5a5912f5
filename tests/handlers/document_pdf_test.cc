// GET /documents/pdf/{id}: the quote and purchase-order PDFs written into the
// PDF directory, and the page that sends the browser on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

#include "support/live_server.h"

namespace kez {
namespace {

namespace fs = std::filesystem;
using testing::ExpectTextError;

// Each test calls StartIn itself, because the directory contents and the environment differ from
// test to test. SetUp is overridden to do nothing for that reason.
class DocumentPdfTest : public testing::LiveServerTest {
 protected:
  // A working directory of its own, so the written PDFs can be looked at;
  // `with_logo` false leaves out the static files and so the letterhead logo.
  void StartIn(bool with_logo, std::map<std::string, std::string> env = {}) {
    // The template must be a writable array, because mkdtemp fills it in place.
    char dir[] = "/tmp/kez-pdf-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    server_workdir_ = dir;
    fs::create_directory_symlink(fs::path(KEZ_SOURCE_DIR) / "templates", fs::path(dir) / "templates");
    if (with_logo) {
      fs::create_directory_symlink(fs::path(KEZ_SOURCE_DIR) / "static", fs::path(dir) / "static");
    } else {
      // An empty static directory stands in for the real one, so the letterhead logo cannot be
      // found and the quote layout fails, as OtherDirectoryAndMissingLogo expects.
      fs::create_directory(fs::path(dir) / "static");
    }
    // The environment has to be set before the base SetUp so the server sees it. An empty
    // PDF_OUTPUT_DIR still writes into webroot/pdf, as PurchaseOrderAndTheRefusals shows.
    server_env_ = std::move(env);
    LiveServerTest::SetUp();
    // There is one document per outcome. Quote 1 carries a stale pdf_filename. Document 2 is an
    // orderAck and 3 an invoice. Purchase order 4 has no purchase_orders row, while purchase order
    // 5 has one and a priced line. Quote 6 names user 99, who does not exist.
    db_->Exec(
        "INSERT INTO users (id, username, first_name, last_name, email, type) VALUES "
        "(1, 'jo', 'Jo', 'Bloggs', 'jo@example.com', 'user');"
        "INSERT INTO principles (id, name, short_name, code) VALUES (7, 'Hydro Pumps GmbH', 'HP', 70);"
        "INSERT INTO documents (id, type, created, user_id, kez_reference, revision, pdf_filename, "
        "pdf_created_at, "
        "email_sent_at) VALUES "
        "(1, 'quote', '2024-03-07 10:00:00', 1, 'Q100', 0, 'old.pdf', '2024-01-01', '2024-01-01'),"
        "(2, 'orderAck', NOW(), 1, 'OA1', 0, '', '2024-01-01', '2024-01-01'),"
        "(3, 'invoice', NOW(), 1, 'INV1', 0, '', '2024-01-01', '2024-01-01'),"
        "(4, 'purchaseOrder', NOW(), 1, 'PO-NONE', 0, '', '2024-01-01', '2024-01-01'),"
        "(5, 'purchaseOrder', NOW(), 1, 'PO200', 0, '', '2024-01-01', '2024-01-01'),"
        "(6, 'quote', NOW(), 99, 'Q-NOUSER', 0, '', '2024-01-01', '2024-01-01');"
        "INSERT INTO purchase_orders (issue_date, dispatch_date, date_arrived, title, principle_id, "
        "principle_reference, document_id, ordered_from, description, dispatch_by, deliver_to, "
        "shipping_instructions, jobs_text, freight_forwarder_text, parent_purchase_order_id) VALUES "
        "('2024-03-07', '2024-03-20', '0000-00-00', 'Pumps', 7, 'HP-1', 5, '', '', '', 'Perth', '', '', '', "
        "0);"
        "INSERT INTO line_items (item_number, title, description, document_id, quantity, gross_unit_price, "
        "gross_price, net_unit_price, net_price) VALUES (1.00, 'Pump', 'Centrifugal pump', 5, '2', 100, 200, "
        "100, 200);");
  }
  // Nothing starts here; StartIn both prepares the directory and starts the server.
  void SetUp() override {}
  void TearDown() override {
    LiveServerTest::TearDown();
    // The directory is only removed when StartIn got as far as setting server_workdir_.
    if (!server_workdir_.empty()) fs::remove_all(server_workdir_);
  }
  // This is the default output location under the server's working directory. The log reports it
  // as the relative path webroot/pdf.
  fs::path PdfDir() const { return fs::path(server_workdir_) / "webroot/pdf"; }
};

TEST_F(DocumentPdfTest, QuoteIsWrittenAndServed) {
  StartIn(true);
  // The PDF directory does not exist until the first PDF is generated, so the route must create
  // it.
  EXPECT_FALSE(fs::exists(PdfDir()));
  auto r = Call("GET", "/documents/pdf/1");
  ASSERT_EQ(r.status, 200) << r.body << server_->Log();
  // The reply is an HTML page that sends the browser to the document view. It is not the PDF
  // itself.
  EXPECT_EQ(r.Header("Content-Type"), "text/html");
  EXPECT_EQ(
      r.body,
      "<html><head><script type=\"text/javascript\">window.location.replace(\"/documents/view/1\");</script>"
      "</head><body><p>PDF generated successfully. <a href=\"/documents/view/1\">Click here</a> if you are "
      "not redirected.</p></body></html>");
  ASSERT_TRUE(fs::exists(PdfDir() / "Q100.pdf"));
  // The written file is then served statically under /pdf/ with the PDF content type.
  auto pdf = Call("GET", "/pdf/Q100.pdf");
  EXPECT_EQ(pdf.status, 200);
  EXPECT_EQ(pdf.Header("Content-Type"), "application/pdf");
  EXPECT_EQ(pdf.body.substr(0, 5), "%PDF-");
  // The stored pdf_filename stays as it was; the file name written comes from the reference
  // instead.
  EXPECT_EQ(db_->Scalar("SELECT pdf_filename FROM documents WHERE id=1"), "old.pdf");
  std::string log = server_->Log();
  EXPECT_NE(log.find("Generating PDF for document 1, type: quote, outputDir: webroot/pdf"), std::string::npos)
      << log;
  EXPECT_NE(log.find("PDF generated successfully: Q100.pdf"), std::string::npos) << log;
}

TEST_F(DocumentPdfTest, PurchaseOrderAndTheRefusals) {
  StartIn(true, {{"PDF_OUTPUT_DIR", ""}});
  EXPECT_EQ(Call("GET", "/documents/pdf/5").status, 200) << server_->Log();
  // The purchase order's file lands in the default directory even though PDF_OUTPUT_DIR is set,
  // because the value is empty.
  EXPECT_FALSE(fs::is_empty(PdfDir()));
  // Each case gives a document id with the status and the body text its refusal must carry.
  struct Case {
    std::string id;
    int status;
    std::string text;
  } cases[] = {
      {"abc", 400, "Invalid document ID"},
      {"999", 404, "Document not found"},
      {"2", 400, "Unsupported document type for PDF generation"},
      {"3", 501, "Invoice PDF generation not yet implemented"},
      {"4", 500, "Failed to fetch purchase order data"},
      {"6", 500, "Failed to fetch user data"},
  };
  // The cases run in order, and none of them may write a file; the count below checks that.
  for (const auto& c : cases) ExpectTextError(Call("GET", "/documents/pdf/" + c.id), c.status, c.text);
  // Only the case of a missing document is also checked in the log.
  EXPECT_NE(server_->Log().find("Error fetching document 999: "), std::string::npos);
  // The failures wrote nothing but the purchase order's file.
  int files = 0;
  // Only regular files are counted, so any directories there would not change the total.
  for (const auto& e : fs::directory_iterator(PdfDir())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(DocumentPdfTest, OtherDirectoryAndMissingLogo) {
  // The per-process name keeps concurrent runs apart. The nested a/b path means the directory has
  // to be made with its parents.
  std::string elsewhere = "/tmp/kez-pdf-out-" + std::to_string(getpid()) + "/a/b";
  StartIn(false, {{"PDF_OUTPUT_DIR", elsewhere}});
  // Without the logo the quote layout fails, and the route answers 500.
  ExpectTextError(Call("GET", "/documents/pdf/1"), 500, "Failed to generate PDF");
  EXPECT_TRUE(fs::is_directory(elsewhere)) << "the directory is made even when the layout fails";
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_NE(server_->Log().find("Error generating quote PDF: "), std::string::npos);
  // The top-level directory is removed, not just a/b.
  fs::remove_all("/tmp/kez-pdf-out-" + std::to_string(getpid()));
}

// A purchase order whose title is a quote's reference would print to the
// quote's file name: the first document to write a name keeps it, so the
// file a customer opens is always the document they asked for. Documents
// asking at once still get one owner.
TEST_F(DocumentPdfTest, AFileNameBelongsToTheDocumentThatWroteItFirst) {
  StartIn(true);
  // Retitling purchase order 5 as Q100 makes it print to Q100.pdf, the same file as quote 1.
  db_->Exec("UPDATE purchase_orders SET title = 'Q100' WHERE document_id = 5");
  ASSERT_EQ(Call("GET", "/documents/pdf/1").status, 200);
  // The size is taken so the next step can show the refused purchase order left the quote's file
  // as it was.
  const auto quote_size = fs::file_size(PdfDir() / "Q100.pdf");
  ExpectTextError(Call("GET", "/documents/pdf/5"), 409,
                  "The PDF file Q100.pdf belongs to document 1; give this document a reference of its own");
  EXPECT_EQ(fs::file_size(PdfDir() / "Q100.pdf"), quote_size);
  EXPECT_EQ(Call("GET", "/documents/pdf/1").status, 200) << "the owner writes its file again";

  // Ten quotes sharing one reference, asked for at once: one writes, the
  // others are refused.
  for (int id = 20; id < 30; ++id) {
    // Documents 20 to 29 are all quotes with the reference SHARED at revision 0, so all ten would
    // write SHARED.pdf.
    db_->Exec(
        "INSERT INTO documents (id, type, created, user_id, kez_reference, revision, pdf_created_at, "
        "email_sent_at) VALUES (" +
        std::to_string(id) + ", 'quote', NOW(), 1, 'SHARED', 0, '2024-01-01', '2024-01-01')");
  }
  // The vector is sized before the threads start, so each thread writes only its own slot and no
  // lock is needed.
  std::vector<int> statuses(10);
  std::vector<std::thread> threads;
  for (int i = 0; i < 10; ++i) {
    // i is captured by value for each thread. statuses and the fixture are captured by reference
    // and stay valid until the join.
    threads.emplace_back(
        [&, i] { statuses[i] = Call("GET", "/documents/pdf/" + std::to_string(20 + i)).status; });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 1);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 409), 9);
  // pdf_files keeps one row per file name, so exactly one document owns SHARED.pdf.
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM pdf_files WHERE file_name = 'SHARED.pdf'"), "1");
}

}  // namespace
}  // namespace kez
