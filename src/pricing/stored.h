// Line items as the line_items table holds them, and the pricing rules
// applied to them: the columns a priced line is written with, the figures
// of a line read back (written by this server or by anyone else), and a
// check that a stored line's figures are those the rules give for its own
// quantity, unit price and discount. Pure functions, safe from any thread.
#pragma once

#include <optional>
#include <string>

#include "pricing/field_error.h"
#include "pricing/line.h"

namespace kez::pricing {

// A line item's pricing columns. Decimal columns hold the text the database
// returns for DECIMAL(15,2) and DECIMAL(7,2) ("277.88", "10.00"); a NULL
// column is absent, and an empty text counts as absent.
struct StoredLine {
  std::string quantity;
  bool option = false;
  bool has_text_prices = false;
  bool has_price = true;
  std::optional<std::string> unit_price_string;
  std::optional<std::string> gross_price_string;
  std::optional<std::string> gross_unit_price;
  std::optional<std::string> net_unit_price;
  std::optional<std::string> discount_percent;
  std::optional<std::string> discount_amount_unit;
  std::optional<std::string> discount_amount_total;
  std::optional<std::string> gross_price;
  std::optional<std::string> net_price;
};

// The columns a line priced by PriceLine is written with:
// - priced: gross_unit_price, net_unit_price, gross_price and net_price;
//   discount_percent when a percent was given; discount_amount_unit and
//   discount_amount_total when any discount was given; no text; has_price;
// - text price: the text in unit_price_string and gross_price_string,
//   has_text_prices and has_price, no decimal column;
// - unpriced: no text, no decimal column, has_price false.
StoredLine ToStored(const LineInput& input, const LineFigures& figures);

// The figures of a stored line, for totals of lines whoever wrote them:
// has_text_prices makes a text line (its text from unit_price_string, else
// gross_price_string); otherwise a line with net_price or gross_price is
// priced, its net_total being net_price (gross_price when net_price is
// absent); any other line is unpriced. Absent columns read as 0, except
// gross_total (net_total), net_unit (the unit price) and discount_total
// (gross − net). A decimal column that does not read as money is an error
// naming the column.
Checked<LineFigures> FiguresOfStored(const StoredLine& line);

// Whether the stored figures are those PriceLine gives for the line's own
// quantity, gross_unit_price, discount_percent (or, without a percent,
// discount_amount_total as the amount) and text price; columns compare as
// numbers, and an absent discount column as 0. When not, and `why` is
// given, it receives the first difference ("net_price is 277.87 where the
// rules give 277.88") or the error PriceLine gives.
bool AgreesWithPricing(const StoredLine& line, std::string* why);

}  // namespace kez::pricing
