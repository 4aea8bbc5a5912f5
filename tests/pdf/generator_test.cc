// The Generator's building blocks read back from saved files: the totals of
// the line-items table, its page breaks, the details grid, the letterhead and
// footer of the first page, and what Save prints and refuses.
#include "pdf/generator.h"

#include <gtest/gtest.h>

#include "pdf_reader.h"

namespace kez::pdf {
namespace {

using testing::DetailsCell;
using testing::ExpectDetailsGrid;
using testing::Find;
using testing::Page;
using testing::ReadPages;
using testing::TempDir;
using testing::TextIn;
using testing::Word;

// Save gets a bare file name and writes into the directory the Generator was built with, which is
// why the tests pass dir.str(); the lines Save prints are captured and dropped. A failed save is
// only an EXPECT, so ReadPages finds no file, returns no pages, and the caller's page-count ASSERT
// stops the test.
std::vector<Page> SaveAndRead(Generator& generator, const TempDir& dir) {
  ::testing::internal::CaptureStdout();
  const Error err = generator.Save("out.pdf");
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(err.ok()) << err.message();
  return ReadPages(dir.path() / "out.pdf");
}

// The label and value columns of the totals, row by row from SUBTOTAL down.
std::vector<std::pair<std::string, std::string>> Totals(const Page& page) {
  std::vector<std::pair<std::string, std::string>> totals;
  const Word* subtotal = Find(page, "SUBTOTAL:");
  if (subtotal == nullptr) return totals;
  // Rows are 6 mm apart, and each band reaches 3 mm either side of a row's centre. With SUBTOTAL
  // centred at y 200 the bands are 197-203, 203-209 and 209-215; labels are read from x 140-170
  // and values from 170-200. The loop stops at the first empty label, so a table without tax
  // yields two pairs.
  const double first_mid = (subtotal->y_min + subtotal->y_max) / 2;
  for (int row = 0; row < 3; ++row) {
    const double top = first_mid - 3 + 6 * row;
    std::string label = TextIn(page, 140, top, 170, top + 6);
    if (label.empty()) break;
    totals.emplace_back(std::move(label), TextIn(page, 170, top, 200, top + 6));
  }
  return totals;
}

// Every row built here has item 1 and quantity 1. The unit price defaults to 0, which the totals
// ignore, as the case with 999 shows.
TableRow Row(std::string title, double total, double unit = 0) {
  return {.item_number = "1",
          .quantity = "1",
          .title = std::move(title),
          .unit_price = unit,
          .total_price = total};
}

TEST(GeneratorTable, TotalsAddTheRowTotalsAndTheTaxWhenAsked) {
  using Totals_ = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* name;
    std::vector<TableRow> rows;
    bool show_gst;
    Totals_ want;
  };
  // With two rows and tax, 100 + 250.50 = 350.50, tax is 35.05 and total due is 385.55. Without
  // tax there is no tax row, and the last label is TOTAL instead of TOTAL DUE. A negative total
  // prints its sign after the currency symbol.
  const Case cases[] = {
      {"no rows, with tax",
       {},
       true,
       {{"SUBTOTAL:", "$0.00"}, {"GST (10%):", "$0.00"}, {"TOTAL DUE:", "$0.00"}}},
      {"no rows, no tax", {}, false, {{"SUBTOTAL:", "$0.00"}, {"TOTAL:", "$0.00"}}},
      {"two rows, with tax",
       {Row("a", 100), Row("b", 250.50)},
       true,
       {{"SUBTOTAL:", "$350.50"}, {"GST (10%):", "$35.05"}, {"TOTAL DUE:", "$385.55"}}},
      {"unit prices play no part",
       {Row("a", 10, 999)},
       false,
       {{"SUBTOTAL:", "$10.00"}, {"TOTAL:", "$10.00"}}},
      {"negative total", {Row("credit", -3)}, false, {{"SUBTOTAL:", "$-3.00"}, {"TOTAL:", "$-3.00"}}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Generator generator(dir.str());
    generator.AddPage();
    generator.AddLineItemsTable(c.rows, "$", c.show_gst);
    const std::vector<Page> pages = SaveAndRead(generator, dir);
    ASSERT_EQ(pages.size(), 1u) << c.name;
    EXPECT_EQ(Totals(pages[0]), c.want) << c.name;
    // The 7 mm head row starts at the top margin, y 10, so it fills the band 10-17 whatever the
    // rows hold, even when there are none.
    EXPECT_EQ(TextIn(pages[0], 10, 10, 200, 17), "ITEM QTY DESCRIPTION UNIT PRICE TOTAL") << c.name;
  }
}

TEST(GeneratorTable, RowsShowTheirPricesAndLongTitlesStayOnOneLine) {
  TempDir dir;
  Generator generator(dir.str());
  generator.AddPage();
  const std::string title =
      "Magnetic flow meter with remote converter, stainless steel lining, IP68 housing and cable";
  generator.AddLineItemsTable(std::vector<TableRow>{{"7", "2 EA", title, 12.5, 25}}, "\u20ac", false);
  const std::vector<Page> pages = SaveAndRead(generator, dir);
  ASSERT_EQ(pages.size(), 1u);
  // The row is 6 mm high under the 7 mm head row.
  EXPECT_EQ(TextIn(pages[0], 10, 17, 25, 23), "7");
  EXPECT_EQ(TextIn(pages[0], 25, 17, 40, 23), "2 EA");
  EXPECT_EQ(TextIn(pages[0], 40, 17, 250, 23).find("Magnetic flow meter"), 0u);
  const Word* last = Find(pages[0], "cable");
  ASSERT_NE(last, nullptr);
  // The description column ends at x 140. A word ending past it yet starting above y 23 shows the
  // title runs on within the first row's 17-23 band rather than wrapping.
  EXPECT_GT(last->x_max, 140) << "runs past the description column";
  EXPECT_LT(last->y_min, 23) << "not wrapped onto a second line";
  // The unit price 12.5 appears with the given currency symbol in front and two decimals.
  EXPECT_NE(TextIn(pages[0], 140, 17, 200, 23).find("\u20ac12.50"), std::string::npos);
}

TEST(GeneratorTable, RowStartingBelowY250GoesToANewPageUnderARepeatedHead) {
  // With the table at 243, the 7 mm head ends at 250 and the row starts exactly at 250, so it
  // stays on page 0. At 243.1 the row would start at 250.1, so it moves to page 1, where the head
  // is drawn again at 10-17 and the row at 17-23.
  const std::pair<double, size_t> cases[] = {{243, 0}, {243.1, 1}};  // the head row is 7 mm high
  for (const auto& [table_top, want_page] : cases) {
    TempDir dir;
    Generator generator(dir.str());
    generator.AddPage();
    generator.pdf().SetY(table_top);
    generator.AddLineItemsTable(std::vector<TableRow>{Row("the row", 5)}, "$", true);
    const std::vector<Page> pages = SaveAndRead(generator, dir);
    ASSERT_EQ(pages.size(), want_page + 1) << table_top;
    const double row_top = want_page == 0 ? 250 : 17;
    EXPECT_EQ(TextIn(pages[want_page], 40, row_top, 140, row_top + 6), "the row") << table_top;
    EXPECT_EQ(TextIn(pages[want_page], 10, row_top - 7, 200, row_top),
              "ITEM QTY DESCRIPTION UNIT PRICE TOTAL")
        << table_top;
    // The totals follow the row onto whichever page it landed on, with all three rows since tax is
    // shown.
    EXPECT_EQ(Totals(pages[want_page]).size(), 3u) << table_top;
  }
}

TEST(GeneratorDetails, GridCellsHoldTheirTextsAndThePagesCellTheFinalCount) {
  TempDir dir;
  Generator generator(dir.str());
  generator.AddPage();
  generator.DetailsBox({.doc_type = "QUOTE",
                        .company_name = "Acme",
                        .email_to = "buyer@acme.example",
                        .attention = "Bo",
                        .from_name = "Ann Lee",
                        .from_email = "ann@kez.example",
                        .ref_number = "Q100",
                        .your_ref = "Enquiry",
                        .issue_date = "7 March 2024"});
  // Five grid rows of 5 mm from y 60 leave the cursor at 85.
  EXPECT_DOUBLE_EQ(generator.pdf().y(), 85);
  // These pages are added after the grid is drawn, yet its PAGES cell reads 1 of 3, the count at
  // save time.
  generator.AddPage();
  generator.AddPage();
  const std::vector<Page> pages = SaveAndRead(generator, dir);
  ASSERT_EQ(pages.size(), 3u);
  // The doc_type QUOTE becomes the label QUOTE NO.: of the reference number, and the bottom-right
  // cell stays empty.
  ExpectDetailsGrid(pages[0], {{
                                  {"COMPANY NAME:", "Acme", "QUOTE NO.:", "Q100"},
                                  {"EMAIL TO:", "buyer@acme.example", "YOUR REFERENCE:", "Enquiry"},
                                  {"ATTENTION:", "Bo", "ISSUE DATE:", "7 March 2024"},
                                  {"FROM:", "Ann Lee", "PAGES:", "1 of 3"},
                                  {"EMAIL:", "ann@kez.example", "", ""},
                              }});
}

TEST(GeneratorDetails, LongDocumentTypeLabelFitsItsCell) {
  TempDir dir;
  Generator generator(dir.str());
  generator.AddPage();
  generator.DetailsBox({.doc_type = "PURCHASE ORDER", .ref_number = "PO77"});
  const std::vector<Page> pages = SaveAndRead(generator, dir);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(DetailsCell(pages[0], 0, 2), "PURCHASE ORDER NO.:");
  EXPECT_EQ(DetailsCell(pages[0], 0, 3), "PO77");
  const Word* label = Find(pages[0], "NO.:");
  ASSERT_NE(label, nullptr);
  // The third column runs from x 110 to 150, so the longer label must end before the number column
  // starts.
  EXPECT_LT(label->x_max, 150) << "the label must not run into the order number";
}

TEST(GeneratorLetterhead, HeaderAndFooterShareTheFirstPage) {
  TempDir dir;
  const Letterhead& company = CompanyLetterhead();
  Generator generator(dir.str());
  generator.AddPage();
  generator.Page1Header();
  generator.Page1Footer();
  EXPECT_EQ(generator.pdf().PageCount(), 1)
      << "the footer reaches into the bottom margin without a page break";
  const std::vector<Page> pages = SaveAndRead(generator, dir);
  ASSERT_EQ(pages.size(), 1u);
  const Page& page = pages[0];

  // Each check reads one band of the page, so a text that moves into another band fails even if it
  // is still printed.
  EXPECT_EQ(TextIn(page, 40, 0, 200, 20), company.company_name);
  EXPECT_NE(TextIn(page, 40, 18, 200, 24).find("ABN"), std::string::npos);
  EXPECT_EQ(TextIn(page, 45, 32, 65, 37), "Phone:");
  EXPECT_EQ(TextIn(page, 45, 47, 65, 52), "Web Site:");
  EXPECT_NE(TextIn(page, 65, 32, 150, 52).find("sales@kez.example"), std::string::npos);
  EXPECT_NE(TextIn(page, 150, 32, 210, 47).find("Australia"), std::string::npos);
  EXPECT_EQ(TextIn(page, 10, 37, 40, 52), "Measure. Control. Deliver.");

  // Footer bands: the heading 18 mm above the bottom, the coloured fields
  // 13 mm and the closing fields 8 mm above it.
  EXPECT_EQ(TextIn(page, 10, 279, 200, 284), company.fields_heading);
  const std::string fields = TextIn(page, 10, 284, 200, 289);
  EXPECT_EQ(fields.find("Process Instrumentation \u2014 Flow Measurement \u2014"), 0u) << fields;
  EXPECT_EQ(TextIn(page, 60, 289, 110, 294), "Test & Calibration");
  EXPECT_EQ(TextIn(page, 110, 289, 200, 294), "\u2014 Technical Service & Support");

  // pdfinfo -url lists link annotations. The wanted line is page 1's link to the letterhead's web
  // address, spaced as pdfinfo prints it.
  const std::string links = kez::testing::CommandOutput(
      "pdfinfo -url " + kez::testing::ShellQuoted((dir.path() / "out.pdf").string()));
  EXPECT_NE(links.find("1  Annotation    " + company.web_address), std::string::npos) << links;
}

TEST(GeneratorSave, PrintsThePathAndTheOutcome) {
  TempDir dir;
  Letterhead no_logo = CompanyLetterhead();
  no_logo.logo_path = dir.str() + "/absent.png";
  struct Case {
    const char* name;
    std::string output_dir;
    const Letterhead& letterhead;
    std::string want_error;
  };
  const Case cases[] = {
      {"saved", dir.str(), CompanyLetterhead(), ""},
      {"missing logo", dir.str(), no_logo, "open image " + no_logo.logo_path + ": No such file or directory"},
      {"missing directory", dir.str() + "/missing", CompanyLetterhead(),
       "create " + dir.str() + "/missing/Q1.pdf: No such file or directory"},
  };
  for (const Case& c : cases) {
    // The file is removed first, so each case's existence check sees only what its own Save wrote.
    std::filesystem::remove(dir.path() / "Q1.pdf");
    // In the missing logo case, logo_path names a file that does not exist, so Save fails with the
    // image error and writes nothing.
    Generator generator(c.output_dir, c.letterhead);
    generator.AddPage();
    generator.Page1Header();
    ::testing::internal::CaptureStdout();
    const Error err = generator.Save("Q1.pdf");
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string path = c.output_dir + "/Q1.pdf";
    const std::string outcome = c.want_error.empty() ? "Generator.Save: PDF saved successfully to: " + path
                                                     : "Generator.Save: Error saving PDF: " + c.want_error;
    // Save prints two lines: the full path it will write, then either success with that path or
    // the same message it returns as the error.
    EXPECT_EQ(out, "Generator.Save: Saving PDF to path: " + path + "\n" + outcome + "\n") << c.name;
    EXPECT_EQ(err.ok() ? "" : err.message(), c.want_error) << c.name;
    // Q1.pdf is looked for in dir, so the missing directory case checks that nothing landed in dir
    // either.
    EXPECT_EQ(std::filesystem::exists(dir.path() / "Q1.pdf"), c.want_error.empty()) << c.name;
  }
}

TEST(GeneratorSave, RefusesNamesThatAreNotPlainFileNames) {
  TempDir dir;
  const std::string out_dir = dir.str() + "/out";
  std::filesystem::create_directory(out_dir);
  const std::string names[] = {
      "../escape.pdf", "a/b.pdf", "..\\escape.pdf", "..", ".", "", std::string("x.pdf\0.txt", 10)};
  for (const std::string& name : names) {
    Generator generator(out_dir);
    generator.AddPage();
    ::testing::internal::CaptureStdout();
    const Error err = generator.Save(name);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(err.ok()) << name;
    EXPECT_NE(out.find("Generator.Save: Error saving PDF: not a plain file name"), std::string::npos) << out;
  }
  // Nothing may appear in out or beside it: dir holds only the out folder, and out stays empty.
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"out"});
  EXPECT_TRUE(std::filesystem::is_empty(out_dir));
}

}  // namespace
}  // namespace kez::pdf
