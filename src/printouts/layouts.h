// The two printed documents: a quote to a customer and a purchase order to a
// principle, each made from stored records into a PDF file named after the
// document's reference (Q1234.pdf, Q1234.2_2.pdf, PO5678-Rev1.pdf). Page 1
// carries the letterhead, the details grid and the footer; the line-items
// table with its totals starts on page 2.
//
// The file is written into output_dir, which must exist, replacing a file of
// the same name; a reference that would put it elsewhere (holding "/" or "\")
// is refused. Progress lines go to standard output. The calls share nothing
// and may run at the same time on different threads.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "records/models.h"
#include "records/rows.h"

namespace kez::pdf {

struct QuotePDFData {
  Document document;                 // reference, revision, creation time
  std::optional<Customer> customer;  // absent: an empty company name
  GetUserRow user;                   // the sender
  std::vector<GetLineItemsTableRow> line_items;
  std::string currency_symbol;
  bool show_gst = false;
  std::string commercial_comments;  // empty: no comments section
};

struct PurchaseOrderPDFData {
  Document document;  // revision
  PurchaseOrder purchase_order;
  Principle principle;  // the company the order goes to
  std::vector<GetLineItemsTableRow> line_items;
  std::string currency_symbol;
  bool show_gst = false;
};

// The bare file name that was saved, or that saving failed for, and the
// failure; the name is set in both cases.
struct SavedPdf {
  std::string file_name;
  Error error;
};

SavedPdf GenerateQuotePDF(const QuotePDFData& data, const std::string& output_dir);
SavedPdf GeneratePurchaseOrderPDF(const PurchaseOrderPDFData& data, const std::string& output_dir);

}  // namespace kez::pdf
