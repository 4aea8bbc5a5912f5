// The money of one line item and of a whole document: what a line's quantity,
// unit price and discount come to, and the subtotal, GST and total of the
// lines that count. Sums are whole cents (int64_t) worked out exactly in
// 128-bit integers and rounded once, half away from zero, to the cent.
// Every function is pure and safe from any thread. docs/pricing.md states
// the rules with worked examples.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pricing/field_error.h"

namespace kez::pricing {

// A line as typed: each text is empty when not given.
struct LineInput {
  std::string quantity;          // free text; prices by its leading number
  std::string unit_price;        // money text
  std::string discount_percent;  // 0 to 100, at most two decimals
  std::string discount_amount;   // money off the line's total, not negative
  std::string text_price;        // shown instead of a price ("TBA", "POA")
  bool option = false;           // shown and marked, outside the totals
};

// What a line comes to. For kText and kUnpriced lines every sum is 0.
struct LineFigures {
  enum class Kind { kPriced, kText, kUnpriced };
  Kind kind = Kind::kUnpriced;
  bool option = false;
  std::string text_price;  // kText only
  int64_t unit_cents = 0;
  int64_t gross_total = 0;                             // round(qty × unit)
  int64_t discount_total = 0;                          // gross_total − net_total
  int64_t discount_unit = 0;                           // round(discount_total / qty)
  int64_t net_total = 0;                               // after the discount
  int64_t net_unit = 0;                                // round(net_total / qty)
  std::optional<int64_t> discount_percent_hundredths;  // when a percent was given
  bool discount_is_amount = false;                     // when an amount was given

  // Whether the line enters the document's totals: a computed price and not
  // an option.
  bool counts() const { return kind == Kind::kPriced && !option; }
};

// The figures of a line, or the error of the first field at fault:
// - a unit price and a text price together: "text_price";
// - a unit price with a quantity that has no usable number: "quantity"; so
//   too a line whose figures would leave the DECIMAL(15,2) range;
// - a percent and an amount together, or an amount larger than a positive
//   gross total (so any but 0 on a zero or negative line): "discount_amount";
// - a discount on a line without a unit price: the discount's field;
// - a malformed text: its field.
Checked<LineFigures> PriceLine(const LineInput& input);

struct Totals {
  int64_t subtotal = 0;  // sum of net_total of the lines that count
  int64_t gst = 0;       // round(subtotal × rate), once; 0 without GST
  int64_t total = 0;     // subtotal + gst
};

// The totals of a document's lines. `rate_hundredths` is the GST rate in
// hundredths of a percent (kDefaultGstRateHundredths is 10 %); it is used
// only when `gst` is true.
Totals TotalsOf(std::span<const LineFigures> lines, bool gst, int64_t rate_hundredths);

}  // namespace kez::pricing
