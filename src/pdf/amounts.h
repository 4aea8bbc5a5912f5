// The money texts and totals of the line-items table, shared by the PDF
// table and the pages that show a document's totals, so that the screen and
// the printed document can never disagree. Pure functions.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "pdf/generator.h"

namespace kez::pdf {

// The goods and services tax, a fixed share of the subtotal.
inline constexpr double kGstRate = 0.1;

// The symbol and the amount with two decimals ("$12.50", "$-3.00"); a
// negative zero reads "$0.00".
std::string FormatAmount(std::string_view symbol, double value);

struct Totals {
  double subtotal = 0;
  double tax = 0;    // subtotal × kGstRate
  double total = 0;  // subtotal + tax
};

// The rows' total prices added in order, with the tax and the total due
// worked out exactly as the printed table does.
Totals TotalsOf(std::span<const TableRow> rows);

}  // namespace kez::pdf
