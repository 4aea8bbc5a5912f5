// The Generator lays out one company document on A4 pages and saves it as a
// PDF file: the letterhead and footer of the first page, the framed grid of
// document details, and the line-items table with its totals and the 10 %
// goods and services tax. It is handed texts and numbers and knows nothing of
// the database. A Generator belongs to one thread and serves one document.
//
// Drawing steps report nothing; the first failure (most often a missing or
// unreadable logo) silences every later step and comes back from Save, which
// then writes no file.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/error.h"
#include "pdf/letterhead.h"
#include "pdf/writer.h"

namespace kez::pdf {

// One row of the line-items table.
struct TableRow {
  std::string item_number;
  std::string quantity;
  std::string title;
  double unit_price = 0;
  double total_price = 0;
};

// The texts of the details grid. doc_type names the document ("QUOTE") and
// heads the reference number's cell as "QUOTE NO.:".
struct DocumentDetails {
  std::string doc_type{};
  std::string company_name{};
  std::string email_to{};
  std::string attention{};
  std::string from_name{};
  std::string from_email{};
  std::string ref_number{};
  std::string your_ref{};
  std::string issue_date{};
};

class Generator {
 public:
  // No page yet; Save writes into output_dir, which must exist.
  explicit Generator(std::string output_dir, const Letterhead& letterhead = CompanyLetterhead());

  void AddPage();
  // The letterhead at the top of the current page. Afterwards: text colour
  // (0, 0, 152), Helvetica bold 10.
  void Page1Header();
  // The footer block 20 mm and less above the bottom edge of the current
  // page; it never starts a new page. Afterwards: text colour (171, 49, 248),
  // Helvetica regular 9.
  void Page1Footer();
  // The five-row grid from y = 60 to y = 85, between the margins. The pages
  // cell shows the current page as "N of <total pages>".
  void DetailsBox(const DocumentDetails& details);
  // The table from the current position; rows that would start below
  // y = 250 go to a new page under a repeated head row. The totals follow
  // the last row: with show_gst a tax of 10 % and the total due.
  void AddLineItemsTable(std::span<const TableRow> rows, std::string_view currency_symbol, bool show_gst);

  // Writes <output_dir>/<file_name>, printing the path and the outcome on
  // standard output. A name that is not a plain file name (empty, "." or
  // "..", or holding "/", "\" or a NUL) is refused and nothing is written.
  Error Save(std::string_view file_name);

  // For the layouts' own cells between the building blocks.
  Writer& pdf() { return pdf_; }

 private:
  void TableHead();

  Writer pdf_;
  std::string output_dir_;
  Letterhead letterhead_;
};

}  // namespace kez::pdf
