// The printed paper of a document, as plain values: what a quote, order
// acknowledgement, tax invoice, packing list or purchase order shows. The
// handler fills it from the database and the sale desk; DrawPaper
// (papers/draw.h) lays it out. Money is whole cents already worked out by the
// pricing unit: nothing here adds money up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/timestamp.h"
#include "records/company.h"

namespace kez::papers {

enum class PaperKind { kQuote, kOrderAck, kInvoice, kPackingList, kPurchaseOrder };

// The heading printed on the paper ("Quote", "Tax invoice", ...).
const char* KindTitle(PaperKind kind);

// Who the paper goes to: the customer, or for a purchase order the principle.
struct Party {
  std::string name;
  std::string attention;  // a person, or empty
  std::string bill_to;    // several lines, or empty
  std::string ship_to;    // several lines, or empty
};

struct PaperLine {
  std::string item_number;
  std::string quantity;
  std::string title;
  std::string description;  // several lines allowed
  bool option = false;      // shown and marked, outside the totals
  // Exactly one way of pricing: a text price ("TBA"), figures, or none.
  std::string text_price;
  bool priced = false;
  int64_t unit_cents = 0;                              // before the discount
  std::optional<int64_t> discount_percent_hundredths;  // a percent off
  int64_t discount_cents = 0;                          // money off the line, when not a percent
  int64_t total_cents = 0;                             // after the discount
};

struct PaperTotals {
  bool gst = true;  // false: the document carries no GST
  int64_t gst_rate_hundredths = 1000;
  int64_t subtotal_cents = 0;
  int64_t gst_cents = 0;
  int64_t total_cents = 0;
};

struct Paper {
  PaperKind kind = PaperKind::kQuote;
  CompanyDetails company;
  Party party;
  std::string number;  // the document's reference
  int32_t revision = 0;
  Timestamp date;                  // the issue date; zero: not given
  std::string customer_reference;  // their order or quote number, or empty
  std::string shipping_details;    // several lines, or empty
  std::string comments;            // printed under the table, or empty
  std::vector<PaperLine> lines;
  PaperTotals totals;
};

// The file name of the paper: "<number>-r<revision>.pdf" ("document" when the
// number is empty). It may hold any character of the number.
std::string PaperFileName(const Paper& paper);

}  // namespace kez::papers
