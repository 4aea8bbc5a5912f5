/*
 * Generator draws one document through its Writer. Page1Header and Page1Footer place the
 * letterhead's texts and logo at fixed millimetre positions. DetailsBox draws a bordered grid of
 * four columns. AddLineItemsTable prints the rows, repeats the head row after page breaks and adds
 * the totals from TotalsOf. Every step moves the Writer's cursor and changes its font and colours,
 * so each step depends on what the earlier ones leave. Save checks the file name, joins it to the
 * output directory and reports the outcome through PrintProgress.
 */
#include "pdf/generator.h"

#include <cstdio>

#include "pdf/amounts.h"
#include "pdf/progress.h"

namespace kez::pdf {
namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kCompanyBlue{0, 0, 152};
// The footer's fields of business, each in its own colour, and the colours
// of its closing line.
constexpr Rgb kFieldColors[4] = {{153, 0, 10}, {255, 153, 0}, {255, 0, 25}, {0, 128, 30}};
constexpr Rgb kClosingColors[2] = {{47, 75, 224}, {171, 49, 248}};

// Table columns: ITEM, QTY, DESCRIPTION, UNIT PRICE, TOTAL (190 mm).
constexpr double kItemWidth = 15;
constexpr double kQtyWidth = 15;
constexpr double kDescWidth = 100;
constexpr double kUnitWidth = 30;
constexpr double kTotalWidth = 30;
constexpr double kHeadHeight = 7;
constexpr double kRowHeight = 6;
// A row starting lower than this goes to the next page.
constexpr double kLastRowTop = 250;

// Every money cell, rows and totals alike, goes through this helper.
std::string Amount(std::string_view symbol, double value) { return FormatAmount(symbol, value); }

// The three-character view is needed to include the NUL, since a plain literal would end before
// it. With separators and dot names rejected, the joined path names a file directly inside
// output_dir_.
bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// A second slash is avoided when dir already ends in one. An empty dir leaves the name relative to
// the working directory.
std::string JoinPath(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  return dir.back() == '/' ? dir + std::string(name) : dir + "/" + std::string(name);
}

}  // namespace

Generator::Generator(std::string output_dir, const Letterhead& letterhead)
    : output_dir_(std::move(output_dir)), letterhead_(letterhead) {}

void Generator::AddPage() { pdf_.AddPage(); }

void Generator::Page1Header() {
  pdf_.SetY(10);
  pdf_.SetTextColor(kCompanyBlue);
  pdf_.Image(letterhead_.logo_path, 10, 10, 28, letterhead_.web_address);

  pdf_.SetFont(FontStyle::kBold, 30);
  pdf_.SetX(40);
  // Width 0 stretches the cell to the right margin, so the name is centred between x = 40 and that
  // margin. With h = 0 the baseline falls about 0.3 × 30 pt ≈ 3.2 mm below y.
  pdf_.Cell(0, 0, letterhead_.company_name, {.align = Align::kCenter, .ends_line = true});
  pdf_.SetFont(FontStyle::kRegular, 10);
  pdf_.SetXY(40, 22);
  pdf_.Cell(0, 0, letterhead_.registration_line, {.align = Align::kCenter, .ends_line = true});
  pdf_.SetDrawColor(kBlack);
  pdf_.Line(43, 24, 200, 24);

  pdf_.SetTextColor(kBlack);
  pdf_.SetXY(45, 32);
  // The labels and their values are separate MultiCells started at the same y = 32. Each label
  // stays level with its value only while neither one wraps.
  pdf_.MultiCell(30, 5, "Phone:\nFax:\nEmail:\nWeb Site:");
  pdf_.SetXY(65, 32);
  pdf_.MultiCell(55, 5, letterhead_.contact_values);
  pdf_.SetXY(150, 32);
  pdf_.MultiCell(52, 5, letterhead_.street_address);

  pdf_.SetTextColor(kCompanyBlue);
  pdf_.SetFont(FontStyle::kBold, 10);
  pdf_.SetXY(10, 37);
  pdf_.MultiCell(30, 5, letterhead_.tagline);
}

void Generator::Page1Footer() {
  constexpr double kBottom = Writer::kPageHeight;
  // Cells this close to the bottom would otherwise start a new page once they cross the Writer's
  // break margin. Automatic breaks are switched back on at the end.
  pdf_.SetAutoPageBreak(false);
  pdf_.SetY(kBottom - 20);
  pdf_.SetDrawColor(kBlack);
  pdf_.Line(10, pdf_.y(), 200, pdf_.y());

  pdf_.SetFont(FontStyle::kRegular, 9);
  pdf_.SetY(kBottom - 18);
  pdf_.Cell(0, 5, letterhead_.fields_heading, {.align = Align::kCenter, .ends_line = true});

  pdf_.SetY(kBottom - 13);
  double x = 15;
  // Seven pieces alternate four fields with three dashes. An even i prints fields[i / 2] in its
  // own colour, and an odd i prints a black dash; for example i = 3 is the second dash and i = 4
  // is fields[2]. Each cell is as wide as its text, with a 1 mm gap after it.
  for (int i = 0; i < 7; ++i) {
    const bool dash = i % 2 == 1;
    const std::string& text = dash ? "\u2014" : letterhead_.fields[i / 2];
    pdf_.SetTextColor(dash ? kBlack : kFieldColors[i / 2]);
    const double width = pdf_.TextWidth(text);
    pdf_.SetX(x);
    pdf_.Cell(width, 5, text);
    x += width + 1;
  }

  // The two closing fields are placed at fixed x positions, not measured.
  pdf_.SetY(kBottom - 8);
  pdf_.SetX(60);
  pdf_.SetTextColor(kClosingColors[0]);
  pdf_.Cell(0, 5, letterhead_.closing_fields[0]);
  pdf_.SetX(110);
  pdf_.SetTextColor(kClosingColors[1]);
  pdf_.Cell(0, 5, letterhead_.closing_fields[1]);
  pdf_.SetAutoPageBreak(true);
}

void Generator::DetailsBox(const DocumentDetails& d) {
  constexpr double kLineHeight = 5;
  // The widths add up to 190 mm, the table's width. The fifth row joins the last two columns into
  // one 90 mm cell.
  constexpr double kWidths[4] = {40, 60, 40, 50};
  struct Row {
    std::string_view cells[4];
  };
  const std::string ref_label = d.doc_type + " NO.:";
  char pages[32];
  // PageCount is the number of pages so far, so this gives the current page. The Writer replaces
  // the rest of the text at Save only if it contains kTotalPagesAlias.
  std::snprintf(pages, sizeof pages, "%d of {nb}", pdf_.PageCount());
  // These string_views point into d, ref_label and pages, which all outlive the loop.
  const Row rows[4] = {
      {{"COMPANY NAME:", d.company_name, ref_label, d.ref_number}},
      {{"EMAIL TO:", d.email_to, "YOUR REFERENCE:", d.your_ref}},
      {{"ATTENTION:", d.attention, "ISSUE DATE:", d.issue_date}},
      {{"FROM:", d.from_name, "PAGES:", pages}},
  };
  pdf_.SetTextColor(kBlack);
  pdf_.SetY(60);
  for (const Row& row : rows) {
    for (int i = 0; i < 4; ++i) {
      const bool label = i % 2 == 0;
      pdf_.SetFont(label ? FontStyle::kBold : FontStyle::kRegular, 10);
      // A label wider than its cell would print over the value beside it
      // ("PURCHASE ORDER NO.:"), so it is set just small enough to fit.
      const double room = kWidths[i] - 2 * Writer::kCellMargin;
      const double width = pdf_.TextWidth(row.cells[i]);
      // Scaling the size by room / width shrinks the text in proportion. For example, a label 45
      // mm wide with 38 mm of room is set at 10 × 38 / 45 ≈ 8.4 pt.
      if (label && width > room) pdf_.SetFont(FontStyle::kBold, 10 * room / width);
      pdf_.Cell(kWidths[i], kLineHeight, row.cells[i], {.border = true, .ends_line = i == 3});
    }
  }
  // The fifth row holds the sender's e-mail and one blank cell, which closes the grid four rows
  // plus one below y = 60.
  pdf_.SetFont(FontStyle::kBold, 10);
  pdf_.Cell(kWidths[0], kLineHeight, "EMAIL:", {.border = true});
  pdf_.SetFont(FontStyle::kRegular, 10);
  pdf_.Cell(kWidths[1], kLineHeight, d.from_email, {.border = true});
  pdf_.Cell(kWidths[2] + kWidths[3], kLineHeight, "", {.border = true, .ends_line = true});
}

// TableHead leaves the font at regular 9 for the rows that follow. That matters as well when the
// head row is repeated on a new page.
void Generator::TableHead() {
  pdf_.SetTextColor(kBlack);
  pdf_.SetFont(FontStyle::kBold, 10);
  const CellStyle style{.border = true, .align = Align::kCenter};
  pdf_.Cell(kItemWidth, kHeadHeight, "ITEM", style);
  pdf_.Cell(kQtyWidth, kHeadHeight, "QTY", style);
  pdf_.Cell(kDescWidth, kHeadHeight, "DESCRIPTION", style);
  pdf_.Cell(kUnitWidth, kHeadHeight, "UNIT PRICE", style);
  pdf_.Cell(kTotalWidth, kHeadHeight, "TOTAL", {.border = true, .align = Align::kCenter, .ends_line = true});
  pdf_.SetFont(FontStyle::kRegular, 9);
}

void Generator::AddLineItemsTable(std::span<const TableRow> rows, std::string_view currency_symbol,
                                  bool show_gst) {
  TableHead();
  for (const TableRow& row : rows) {
    // The test runs before each row, so the head row is repeated on the new page. Cell's own
    // automatic break would start a page without one.
    if (pdf_.y() > kLastRowTop) {
      AddPage();
      TableHead();
    }
    pdf_.Cell(kItemWidth, kRowHeight, row.item_number, {.border = true, .align = Align::kCenter});
    pdf_.Cell(kQtyWidth, kRowHeight, row.quantity, {.border = true, .align = Align::kCenter});
    pdf_.Cell(kDescWidth, kRowHeight, row.title, {.border = true});
    pdf_.Cell(kUnitWidth, kRowHeight, Amount(currency_symbol, row.unit_price),
              {.border = true, .align = Align::kRight});
    pdf_.Cell(kTotalWidth, kRowHeight, Amount(currency_symbol, row.total_price),
              {.border = true, .align = Align::kRight, .ends_line = true});
  }
  // The totals come from every row, through the same function the other pages use.
  const Totals totals = TotalsOf(rows);

  pdf_.SetFont(FontStyle::kBold, 10);
  const auto total_line = [&](std::string_view label, double value) {
    // Moves to the UNIT PRICE column: the left margin plus the first three widths.
    pdf_.SetX(Writer::kMargin + kItemWidth + kQtyWidth + kDescWidth);
    pdf_.Cell(kUnitWidth, kRowHeight, label, {.border = true, .align = Align::kRight});
    pdf_.Cell(kTotalWidth, kRowHeight, Amount(currency_symbol, value),
              {.border = true, .align = Align::kRight, .ends_line = true});
  };
  total_line("SUBTOTAL:", totals.subtotal);
  if (show_gst) {
    total_line("GST (10%):", totals.tax);
    total_line("TOTAL DUE:", totals.total);
  } else {
    // Without GST the total shown is the subtotal; the tax and the total due are not printed.
    total_line("TOTAL:", totals.subtotal);
  }
}

Error Generator::Save(std::string_view file_name) {
  const std::string path = JoinPath(output_dir_, file_name);
  PrintProgress("Generator.Save: Saving PDF to path: " + path);
  // The path is printed before the name is checked, so a refused name still appears in the log.
  // pdf_.Save also returns any failure from an earlier drawing step.
  Error err = IsPlainFileName(file_name) ? pdf_.Save(path)
                                         : Error("not a plain file name, refusing to write outside " +
                                                 output_dir_ + ": " + std::string(file_name));
  if (err.ok()) {
    PrintProgress("Generator.Save: PDF saved successfully to: " + path);
  } else {
    PrintProgress("Generator.Save: Error saving PDF: " + err.message());
  }
  return err;
}

}  // namespace kez::pdf
