/*
 * FormatAmount prints the symbol and then the value with two decimals. TotalsOf derives the tax
 * and the total from the sum of the rows.
 */
#include "pdf/amounts.h"

#include <cstdio>

namespace kez::pdf {

std::string FormatAmount(std::string_view symbol, double value) {
  if (value == 0) value = 0;  // no "-0.00" for a negative zero
  std::string text(symbol);
  const size_t start = text.size();
  // The first snprintf only measures; the +1 is room for its NUL. For example, 12.5 gives 5
  // characters and a buffer of 6.
  text.resize(start + std::snprintf(nullptr, 0, "%.2f", value) + 1);
  std::snprintf(text.data() + start, text.size() - start, "%.2f", value);
  text.pop_back();  // snprintf's terminating NUL
  return text;
}

Totals TotalsOf(std::span<const TableRow> rows) {
  Totals t;
  for (const TableRow& row : rows) t.subtotal += row.total_price;
  t.tax = t.subtotal * kGstRate;
  t.total = t.subtotal + t.tax;
  return t;
}

}  // namespace kez::pdf
