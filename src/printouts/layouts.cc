/*
 * Lays out the quote and the purchase order through a Generator and its Writer, then saves each to
 * a file in output_dir. Both follow one order: fill a DocumentDetails, start page 1 with
 * FirstPage, add any page-1 lines and Page1Footer, open page 2 with SecondPageTitle, draw the
 * line-items table from TableRows, then save under a name built in layout_text. The footer must
 * come before the second page is added. Only the quote prints progress lines.
 */
#include "printouts/layouts.h"

#include "pdf/generator.h"
#include "pdf/progress.h"
#include "printouts/layout_text.h"

namespace kez::pdf {
namespace {

// Page 1 down to the details grid.
void FirstPage(Generator& generator, const DocumentDetails& details) {
  // The page has to exist before the header and the details box are drawn on it.
  generator.AddPage();
  generator.Page1Header();
  generator.DetailsBox(details);
}

// The title of page 2, drawn in whatever text colour the footer left.
void SecondPageTitle(Generator& generator, std::string_view title) {
  Writer& pdf = generator.pdf();
  generator.AddPage();
  pdf.SetFont(FontStyle::kBold, 14);
  // A width of 0 with centred alignment puts the title on its own line; Ln(5) leaves a gap before
  // the caller's table.
  pdf.Cell(0, 10, title, {.align = Align::kCenter, .ends_line = true});
  pdf.Ln(5);
}

// A bold label 40 mm wide and its value beside it.
void LabelCell(Writer& pdf, std::string_view label) {
  pdf.SetFont(FontStyle::kBold, 10);
  pdf.Cell(40, 5, label);
  // Leaves the regular font set so the value the caller writes next is not bold.
  pdf.SetFont(FontStyle::kRegular, 10);
}

}  // namespace

SavedPdf GenerateQuotePDF(const QuotePDFData& data, const std::string& output_dir) {
  PrintProgress("GenerateQuotePDF called with outputDir: " + output_dir);
  Generator generator(output_dir);
  Writer& pdf = generator.pdf();
  const Document& doc = data.document;
  // An absent customer gives an empty company name, and the reference line reads "Enquiry on 7 Mar
  // 2024" for a document created that day.
  const DocumentDetails details{
      .doc_type = "QUOTE",
      .company_name = data.customer ? data.customer->name : "",
      .from_name = data.user.first_name + " " + data.user.last_name,
      .from_email = data.user.email,
      .ref_number = QuoteNumber(doc),
      .your_ref = "Enquiry on " + ShortDate(doc.created),
      .issue_date = LongDate(doc.created),
  };
  FirstPage(generator, details);
  // Called before SecondPageTitle adds page 2, so the footer closes page 1 and its text colour
  // carries over to the page-2 title.
  generator.Page1Footer();

  SecondPageTitle(generator, "PRICING & SPECIFICATIONS");
  generator.AddLineItemsTable(TableRows(data.line_items), data.currency_symbol, data.show_gst);
  // The section appears only for non-empty comments, after a gap of 10 below the table.
  if (!data.commercial_comments.empty()) {
    pdf.Ln(10);
    pdf.SetFont(FontStyle::kBold, 10);
    pdf.Cell(0, 5, "COMMERCIAL COMMENTS", {.ends_line = true});
    pdf.SetFont(FontStyle::kRegular, 9);
    pdf.MultiCell(0, 5, data.commercial_comments);
  }

  // The name is set before Save runs, so a failed save still reports which file it was for.
  SavedPdf saved{QuoteFileName(doc), Error()};
  PrintProgress("Saving PDF with filename: " + saved.file_name + " to outputDir: " + output_dir);
  saved.error = generator.Save(saved.file_name);
  if (saved.error.ok()) {
    PrintProgress("PDF saved successfully: " + saved.file_name);
  } else {
    PrintProgress("Error saving PDF: " + saved.error.message());
  }
  return saved;
}

SavedPdf GeneratePurchaseOrderPDF(const PurchaseOrderPDFData& data, const std::string& output_dir) {
  Generator generator(output_dir);
  Writer& pdf = generator.pdf();
  const PurchaseOrder& order = data.purchase_order;
  // The sender's name and e-mail are not filled in for a purchase order.
  const DocumentDetails details{
      .doc_type = "PURCHASE ORDER",
      .company_name = data.principle.name,
      .ref_number = order.title,
      .your_ref = order.principle_reference,
      .issue_date = WeekdayDate(order.issue_date),
  };
  FirstPage(generator, details);

  pdf.Ln(5);
  LabelCell(pdf, "Ordered From:");
  // Ordered-from and deliver-to may span several lines and so use MultiCell, while dispatch-by is
  // a single cell ending its line.
  pdf.MultiCell(0, 5, order.ordered_from);
  LabelCell(pdf, "Dispatch By:");
  pdf.Cell(0, 5, order.dispatch_by, {.ends_line = true});
  LabelCell(pdf, "Deliver To:");
  pdf.MultiCell(0, 5, order.deliver_to);
  // The label goes on its own line above the instructions, and the whole block is skipped when
  // they are empty.
  if (!order.shipping_instructions.empty()) {
    pdf.SetFont(FontStyle::kBold, 10);
    pdf.Cell(0, 5, "Shipping Instructions:", {.ends_line = true});
    pdf.SetFont(FontStyle::kRegular, 10);
    pdf.MultiCell(0, 5, order.shipping_instructions);
  }
  // Drawn after every page-1 detail line and before page 2 is added.
  generator.Page1Footer();

  SecondPageTitle(generator, "ORDER DETAILS");
  generator.AddLineItemsTable(TableRows(data.line_items), data.currency_symbol, data.show_gst);

  // data.document contributes only its revision; the reference part of the name is the order's
  // title.
  const std::string name = PurchaseOrderFileName(order, data.document);
  // Unlike the quote, no progress lines are printed here, and the saved name is returned whether
  // or not Save succeeded.
  return {name, generator.Save(name)};
}

}  // namespace kez::pdf
