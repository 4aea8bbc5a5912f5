// The figures of a document as the sale desk answers them: each line's and
// the document's money as decimal texts ("277.88"), worked out by the pricing
// unit. Plain values for pages, JSON and CSV alike.
#pragma once

#include <cstdint>
#include <string>

namespace kez::sales {

struct LineFiguresRow {
  int32_t line_item_id = 0;
  std::string item_number, title, quantity;
  bool option = false;
  std::string kind;        // "priced", "text" or "unpriced"
  std::string text_price;  // for "text": "POA", "TBA"
  // For "priced" lines; empty otherwise.
  std::string unit_price, gross_total, discount_percent, discount_total, net_unit, net_total;
  bool counts = false;  // in the totals: priced and not an option
  bool agrees = true;   // the stored fields are what pricing stores for them
  std::string disagreement;
};

struct MoneyTotals {
  std::string subtotal = "0.00", gst = "0.00", total = "0.00";
};

}  // namespace kez::sales
