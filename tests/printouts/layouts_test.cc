// The quote and purchase-order documents made from records: file names,
// what page 1 and page 2 show, the optional sections, the progress lines,
// refused references, a missing logo, and generations running side by side.
#include "printouts/layouts.h"

#include <gtest/gtest.h>

#include <thread>

#include "pdf/pdf_reader.h"

namespace kez::pdf {
namespace {

using testing::AllText;
using testing::DetailsCell;
using testing::ExpectDetailsGrid;
using testing::Find;
using testing::Page;
using testing::ReadPages;
using testing::TempDir;
using testing::TextIn;
using testing::Word;

// Builds a line item of quantity "1". A price passed as {"", false} is absent, and the layouts
// print it and sum it as 0.
GetLineItemsTableRow Item(std::string number, std::string title, NullableString unit, NullableString total) {
  GetLineItemsTableRow row;
  row.item_number = std::move(number);
  row.quantity = "1";
  row.title = std::move(title);
  row.gross_unit_price = std::move(unit);
  row.gross_price = std::move(total);
  return row;
}

// The totals expected below come from these three items: 100.00 + 250.50 + 0 = 350.50, GST at 10%
// is 35.05, and the total due is 385.55.
std::vector<GetLineItemsTableRow> SampleItems() {
  return {Item("1", "Pressure transmitter", {"100", true}, {"100.00", true}),
          Item("2", "Flow meter", {"250.50", true}, {"250.50", true}),
          Item("3", "Spare seals", {"", false}, {"", false})};
}

// The quote is created on 7 March 2024, so the details grid shows "Enquiry on 7 Mar 2024" as the
// reference and "7 March 2024" as the issue date. The user's names and email fill FROM and EMAIL.
QuotePDFData SampleQuote() {
  QuotePDFData data;
  data.document.type.value = "quote";
  data.document.kez_reference = "Q100";
  data.document.created = Timestamp::FromCivil({2024, 3, 7, 9, 30});
  Customer customer;
  customer.name = "Acme Pty Ltd";
  data.customer = customer;
  data.user.first_name = "Ann";
  data.user.last_name = "Lee";
  data.user.email = "ann@kez.example";
  data.line_items = SampleItems();
  data.currency_symbol = "$";
  data.show_gst = true;
  return data;
}

// The two-line ordered_from and deliver_to values each take two lines of the delivery block, and
// the issue date prints in the weekday form.
PurchaseOrderPDFData SamplePurchaseOrder() {
  PurchaseOrderPDFData data;
  data.document.type.value = "purchaseOrder";
  data.purchase_order.title = "PO77";
  data.purchase_order.principle_reference = "PR-9";
  data.purchase_order.issue_date = Timestamp::FromCivil({2024, 3, 7});
  data.purchase_order.ordered_from = "Acme Instruments GmbH\nStuttgart";
  data.purchase_order.dispatch_by = "Air freight";
  data.purchase_order.deliver_to = "Kez Technical Supply\nSilverwater NSW";
  data.principle.name = "Acme Instruments";
  data.line_items = SampleItems();
  data.currency_symbol = "$";
  data.show_gst = true;
  return data;
}

// Runs a generation with its progress lines captured.
template <class Data>
SavedPdf Generate(SavedPdf (*generate)(const Data&, const std::string&), const Data& data, const TempDir& dir,
                  std::string* out = nullptr) {
  ::testing::internal::CaptureStdout();
  // Stdout is captured around the call alone. The capture is always collected, even when out is
  // null, so it never stays open after this returns.
  SavedPdf saved = generate(data, dir.str());
  const std::string printed = ::testing::internal::GetCapturedStdout();
  if (out != nullptr) *out = printed;
  return saved;
}

std::vector<Page> GenerateAndRead(const QuotePDFData& data, const TempDir& dir) {
  const SavedPdf saved = Generate(GenerateQuotePDF, data, dir);
  // EXPECT is used rather than ASSERT because this helper returns a value; a failed save is still
  // reported before the file is read.
  EXPECT_TRUE(saved.error.ok()) << saved.error.message();
  return ReadPages(dir.path() / saved.file_name);
}

std::vector<Page> GenerateAndRead(const PurchaseOrderPDFData& data, const TempDir& dir) {
  const SavedPdf saved = Generate(GeneratePurchaseOrderPDF, data, dir);
  EXPECT_TRUE(saved.error.ok()) << saved.error.message();
  return ReadPages(dir.path() / saved.file_name);
}

// The label and value of each totals row, top to bottom.
std::string TotalsText(const Page& page) {
  // The band runs from just above SUBTOTAL: to 13 units below it, with x from 140 to 200 in the
  // page's 210 by 297 coordinates, and holds the three totals rows. Without SUBTOTAL: the result
  // is empty, so later comparisons fail rather than crash.
  const Word* subtotal = Find(page, "SUBTOTAL:");
  if (subtotal == nullptr) return "";
  return TextIn(page, 140, subtotal->y_min - 2, 200, subtotal->y_max + 13);
}

// Checks the returned name, that it is the only file in the directory, and the quote number in row
// 0, column 3 of the details grid.
TEST(LayoutQuote, NamedAfterTheReferenceAndRevision) {
  const std::tuple<int32_t, const char*, const char*> cases[] = {{0, "Q100.pdf", "Q100"},
                                                                 {3, "Q100.3_3.pdf", "Q100.3"}};
  for (const auto& [revision, file, number] : cases) {
    TempDir dir;
    QuotePDFData data = SampleQuote();
    data.document.revision = revision;
    const SavedPdf saved = Generate(GenerateQuotePDF, data, dir);
    ASSERT_TRUE(saved.error.ok()) << saved.error.message();
    EXPECT_EQ(saved.file_name, file);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{file});
    EXPECT_EQ(DetailsCell(ReadPages(dir.path() / file).at(0), 0, 3), number);
  }
}

// With three items the table fits on page 2, so the document has two pages and page 1 carries no
// table header.
TEST(LayoutQuote, FirstPageHoldsTheDetailsAndTheTableStartsOnPageTwo) {
  TempDir dir;
  const std::vector<Page> pages = GenerateAndRead(SampleQuote(), dir);
  ASSERT_EQ(pages.size(), 2u);
  ExpectDetailsGrid(pages[0], {{
                                  {"COMPANY NAME:", "Acme Pty Ltd", "QUOTE NO.:", "Q100"},
                                  {"EMAIL TO:", "", "YOUR REFERENCE:", "Enquiry on 7 Mar 2024"},
                                  {"ATTENTION:", "", "ISSUE DATE:", "7 March 2024"},
                                  {"FROM:", "Ann Lee", "PAGES:", "1 of 2"},
                                  {"EMAIL:", "ann@kez.example", "", ""},
                              }});
  EXPECT_EQ(Find(pages[0], "DESCRIPTION"), nullptr);

  EXPECT_EQ(TextIn(pages[1], 10, 10, 200, 20), "PRICING & SPECIFICATIONS");
  EXPECT_EQ(TextIn(pages[1], 10, 25, 200, 32), "ITEM QTY DESCRIPTION UNIT PRICE TOTAL");
  // An absent gross price is 0, on its row and in the sum.
  EXPECT_EQ(TextIn(pages[1], 10, 44, 200, 50), "3 1 Spare seals $0.00 $0.00");
  // 350.50 plus 10% GST of 35.05 gives 385.55.
  EXPECT_EQ(TotalsText(pages[1]), "SUBTOTAL: $350.50 GST (10%): $35.05 TOTAL DUE: $385.55");
}

// Row 0, column 1 is the company name value.
TEST(LayoutQuote, WithoutACustomerTheCompanyNameIsEmpty) {
  TempDir dir;
  QuotePDFData data = SampleQuote();
  data.customer.reset();
  EXPECT_EQ(DetailsCell(GenerateAndRead(data, dir).at(0), 0, 1), "");
}

// The comments are read from the band below the TOTAL DUE line down to the foot of the page. Their
// CRLF break reads back as a space, and empty comments leave the band empty.
TEST(LayoutQuote, CommercialCommentsFollowTheTotalsOnlyWhenGiven) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"Prices ex works.\r\nValid for 30 days.", "COMMERCIAL COMMENTS Prices ex works. Valid for 30 days."},
  };
  for (const auto& [comments, want] : cases) {
    TempDir dir;
    QuotePDFData data = SampleQuote();
    data.commercial_comments = comments;
    const std::vector<Page> pages = GenerateAndRead(data, dir);
    ASSERT_EQ(pages.size(), 2u);
    const Word* total_due = Find(pages[1], "DUE:");
    ASSERT_NE(total_due, nullptr);
    EXPECT_EQ(TextIn(pages[1], 0, total_due->y_max + 1, 210, 297), want);
  }
}

// Each item totals 2 and has no unit price, so the subtotal is 2 x count: 38 items give "$76.00"
// on page 3, and no items give "$0.00". The PAGES value is row 3, column 3.
TEST(LayoutQuote, TableLengthDecidesThePageCount) {
  // Page 2 holds 37 rows below its title.
  const std::tuple<int, size_t, const char*> cases[] = {
      {0, 2, "1 of 2"}, {37, 2, "1 of 2"}, {38, 3, "1 of 3"}};
  for (const auto& [count, want_pages, pages_cell] : cases) {
    TempDir dir;
    QuotePDFData data = SampleQuote();
    data.line_items.clear();
    for (int i = 1; i <= count; ++i)
      data.line_items.push_back(Item(std::to_string(i), "Valve", {}, {"2", true}));
    const std::vector<Page> pages = GenerateAndRead(data, dir);
    ASSERT_EQ(pages.size(), want_pages) << count;
    EXPECT_EQ(DetailsCell(pages[0], 3, 3), pages_cell) << count;
    const std::string subtotal = "SUBTOTAL: $" + std::to_string(2 * count) + ".00";
    // A find result of 0 means the totals text on the last page starts with the subtotal.
    EXPECT_EQ(TotalsText(pages.back()).find(subtotal), 0u) << count;
  }
}

// The whole printed output is compared, so any change to these progress lines or to their order
// fails here.
TEST(LayoutQuote, PrintsItsProgress) {
  TempDir dir;
  std::string out;
  const SavedPdf saved = Generate(GenerateQuotePDF, SampleQuote(), dir, &out);
  ASSERT_TRUE(saved.error.ok());
  const std::string d = dir.str();
  EXPECT_EQ(out, "GenerateQuotePDF called with outputDir: " + d +
                     "\n"
                     "Saving PDF with filename: Q100.pdf to outputDir: " +
                     d +
                     "\n"
                     "Generator.Save: Saving PDF to path: " +
                     d +
                     "/Q100.pdf\n"
                     "Generator.Save: PDF saved successfully to: " +
                     d +
                     "/Q100.pdf\n"
                     "PDF saved successfully: Q100.pdf\n");
}

// Purchase orders print only the two Generator.Save lines, with the path joined by "/".
TEST(LayoutPurchaseOrder, NamedAfterTheTitleAndTheDocumentsRevision) {
  const std::pair<int32_t, const char*> cases[] = {{0, "PO77.pdf"}, {2, "PO77-Rev2.pdf"}};
  for (const auto& [revision, file] : cases) {
    TempDir dir;
    PurchaseOrderPDFData data = SamplePurchaseOrder();
    data.document.revision = revision;
    std::string out;
    const SavedPdf saved = Generate(GeneratePurchaseOrderPDF, data, dir, &out);
    ASSERT_TRUE(saved.error.ok()) << saved.error.message();
    EXPECT_EQ(saved.file_name, file);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{file});
    const std::string path = dir.str() + "/" + file;
    EXPECT_EQ(out, "Generator.Save: Saving PDF to path: " + path +
                       "\nGenerator.Save: PDF saved successfully to: " + path + "\n");
  }
}

// FROM and EMAIL stay empty for a purchase order, and the principle's name fills the company name.
TEST(LayoutPurchaseOrder, FirstPageHoldsTheDetailsAndTheDeliveryBlock) {
  TempDir dir;
  const std::vector<Page> pages = GenerateAndRead(SamplePurchaseOrder(), dir);
  ASSERT_EQ(pages.size(), 2u);
  ExpectDetailsGrid(pages[0], {{
                                  {"COMPANY NAME:", "Acme Instruments", "PURCHASE ORDER NO.:", "PO77"},
                                  {"EMAIL TO:", "", "YOUR REFERENCE:", "PR-9"},
                                  {"ATTENTION:", "", "ISSUE DATE:", "Thursday, 7 March 2024"},
                                  {"FROM:", "", "PAGES:", "1 of 2"},
                                  {"EMAIL:", "", "", ""},
                              }});
  // Label and value lines, 5 mm each, from y = 90.
  const std::tuple<double, const char*, const char*> lines[] = {
      {90, "Ordered From:", "Acme Instruments GmbH"},
      {95, "", "Stuttgart"},
      {100, "Dispatch By:", "Air freight"},
      {105, "Deliver To:", "Kez Technical Supply"},
      {110, "", "Silverwater NSW"},
  };
  // The label column runs from x 10 to 50 and the value column from 50 to 200. The second line of
  // a two-line value has an empty label.
  for (const auto& [top, label, value] : lines) {
    EXPECT_EQ(TextIn(pages[0], 10, top, 50, top + 5), label) << top;
    EXPECT_EQ(TextIn(pages[0], 50, top, 200, top + 5), value) << top;
  }
  EXPECT_EQ(TextIn(pages[1], 10, 10, 200, 20), "ORDER DETAILS");
  EXPECT_EQ(TotalsText(pages[1]), "SUBTOTAL: $350.50 GST (10%): $35.05 TOTAL DUE: $385.55");
}

// Empty instructions print nothing in the band; given ones print once, after their label.
TEST(LayoutPurchaseOrder, ShippingInstructionsOnlyWhenGiven) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"Mark cartons with the order number.", "Shipping Instructions: Mark cartons with the order number."},
  };
  for (const auto& [instructions, want] : cases) {
    TempDir dir;
    PurchaseOrderPDFData data = SamplePurchaseOrder();
    data.purchase_order.shipping_instructions = instructions;
    const std::vector<Page> pages = GenerateAndRead(data, dir);
    ASSERT_EQ(pages.size(), 2u);
    // Below the delivery block and above the footer.
    EXPECT_EQ(TextIn(pages[0], 0, 115, 210, 277), want);
  }
}

// The customer name reads back unchanged, while each of the two characters after "Ventil " in the
// title reads back as "?".
TEST(Layout, NonAsciiTextsAreShownOrMarked) {
  TempDir dir;
  QuotePDFData data = SampleQuote();
  data.customer->name = "M\u00fcller & S\u00f8n \u2014 \u20ac";
  data.line_items = {Item("1", "Ventil \u4e2d\u6587", {}, {"1", true})};
  const std::vector<Page> pages = GenerateAndRead(data, dir);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(DetailsCell(pages[0], 0, 1), "M\u00fcller & S\u00f8n \u2014 \u20ac");
  // The band at y 32 to 38 and x 40 to 140 is the description of the first table row.
  EXPECT_EQ(TextIn(pages[1], 40, 32, 140, 38), "Ventil ??");
}

// Each reference either climbs out of the output directory or names a subdirectory, using either
// separator. Both generators report the name they would have used along with an error, and the
// quote's error is printed after "Error saving PDF:".
TEST(Layout, ReferencesThatNameAnotherDirectoryWriteNothing) {
  TempDir dir;
  const std::string out_dir = dir.str() + "/pdf";
  std::filesystem::create_directory(out_dir);
  for (const char* reference : {"../Q1", "sub/Q1", "..\\Q1"}) {
    QuotePDFData quote = SampleQuote();
    quote.document.kez_reference = reference;
    PurchaseOrderPDFData order = SamplePurchaseOrder();
    order.purchase_order.title = reference;
    ::testing::internal::CaptureStdout();
    const SavedPdf saved_quote = GenerateQuotePDF(quote, out_dir);
    const SavedPdf saved_order = GeneratePurchaseOrderPDF(order, out_dir);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(saved_quote.file_name, std::string(reference) + ".pdf");
    EXPECT_FALSE(saved_quote.error.ok()) << reference;
    EXPECT_EQ(saved_order.file_name, std::string(reference) + ".pdf");
    EXPECT_FALSE(saved_order.error.ok()) << reference;
    EXPECT_NE(out.find("\nError saving PDF: " + saved_quote.error.message() + "\n"), std::string::npos)
        << out;
  }
  // Only the pdf directory exists and it is empty, so nothing was written inside it or, for
  // "../Q1", beside it.
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"pdf"});
  EXPECT_TRUE(std::filesystem::is_empty(out_dir));
}

// The logo is found relative to the working directory.
class WorkingDirectory {
 public:
  // Changes the process's working directory until destruction, then returns to the one it found.
  // The change affects every thread of the test process.
  explicit WorkingDirectory(const std::filesystem::path& path) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~WorkingDirectory() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

// Under the temporary directory the relative logo path does not resolve, so both generations fail
// with an error naming that path and write no file.
TEST(Layout, WithoutTheLogoFileNothingIsWritten) {
  TempDir dir;
  WorkingDirectory cwd(dir.path());
  const SavedPdf quote = Generate(GenerateQuotePDF, SampleQuote(), dir);
  const SavedPdf order = Generate(GeneratePurchaseOrderPDF, SamplePurchaseOrder(), dir);
  for (const SavedPdf& saved : {quote, order}) {
    EXPECT_NE(saved.error.message().find("static/images/kezlogosmall.png"), std::string::npos)
        << saved.error.message();
  }
  EXPECT_TRUE(dir.Files().empty());
}

// Four quotes, Q0 to Q3, are generated at once into one directory. Each file must show its own
// number, so no state shared between generations may mix them.
TEST(Layout, GenerationsSideBySideKeepToTheirOwnDocuments) {
  TempDir dir;
  constexpr int kThreads = 4;
  std::vector<SavedPdf> saved(kThreads);
  ::testing::internal::CaptureStdout();
  {
    // The jthreads join when this block ends, so every saved[i] is set before the capture stops
    // and before the loop below reads them. Each thread writes only its own element.
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        QuotePDFData data = SampleQuote();
        data.document.kez_reference = "Q" + std::to_string(i);
        saved[i] = GenerateQuotePDF(data, dir.str());
      });
    }
  }
  ::testing::internal::GetCapturedStdout();
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_TRUE(saved[i].error.ok()) << saved[i].error.message();
    EXPECT_EQ(DetailsCell(ReadPages(dir.path() / saved[i].file_name).at(0), 0, 3), "Q" + std::to_string(i));
  }
}

}  // namespace
}  // namespace kez::pdf
