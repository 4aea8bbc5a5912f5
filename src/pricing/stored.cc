/*
 * Maps priced lines to and from the line_items pricing columns, which hold decimal text. ToStored
 * writes what PriceLine computed, and FiguresOfStored reads any stored row back into LineFigures
 * for totals. AgreesWithPricing rebuilds a LineInput from a row's own columns and reprices it with
 * PriceLine. It then runs ToStored on the result and compares the two rows column by column as
 * numbers.
 */
#include "pricing/stored.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "pricing/field_error.h"
#include "pricing/line.h"
#include "pricing/texts.h"

namespace kez::pricing {
namespace {

bool Given(const std::optional<std::string>& column) { return column && !column->empty(); }

std::string TextOf(const std::optional<std::string>& column) {
  return Given(column) ? *column : std::string();
}

// A decimal column in cents (or hundredths, for the percent, which has the
// same two decimals); absent when NULL or empty.
Checked<std::optional<int64_t>> Read(std::string_view name, const std::optional<std::string>& column) {
  // Parses with the money rules, so signs, a dollar sign and thousands commas are accepted too. A
  // percent column reads as hundredths, "10.00" giving 1000. Errors name the column.
  if (!Given(column)) return {};
  auto [value, err] = ParseMoneyField(name, *column);
  if (!err.ok()) return {{}, err};
  return {value, {}};
}

}  // namespace

StoredLine ToStored(const LineInput& input, const LineFigures& figures) {
  StoredLine s;
  s.quantity = input.quantity;
  s.option = figures.option;
  // has_price keeps its default of true for priced and text lines; only kUnpriced clears it.
  switch (figures.kind) {
    case LineFigures::Kind::kPriced:
      s.gross_unit_price = Decimal(figures.unit_cents);
      s.net_unit_price = Decimal(figures.net_unit);
      if (figures.discount_percent_hundredths)
        s.discount_percent = PercentText(*figures.discount_percent_hundredths);
      if (figures.discount_percent_hundredths || figures.discount_is_amount) {
        s.discount_amount_unit = Decimal(figures.discount_unit);
        s.discount_amount_total = Decimal(figures.discount_total);
      }
      // The line's total after its discount, as the document pages, the
      // fixed line table and the printed quote have always read it.
      s.gross_price = Decimal(figures.net_total);
      s.net_price = Decimal(figures.net_total);
      break;
    case LineFigures::Kind::kText:
      s.has_text_prices = true;
      s.unit_price_string = figures.text_price;
      s.gross_price_string = figures.text_price;
      break;
    case LineFigures::Kind::kUnpriced: s.has_price = false; break;
  }
  return s;
}

Checked<LineFigures> FiguresOfStored(const StoredLine& line) {
  LineFigures f;
  f.option = line.option;
  if (line.has_text_prices) {
    f.kind = LineFigures::Kind::kText;
    // unit_price_string wins when given. Otherwise the text comes from gross_price_string, or is
    // empty when both are absent.
    f.text_price = Given(line.unit_price_string) ? *line.unit_price_string : TextOf(line.gross_price_string);
    return {f, {}};
  }
  struct Column {
    std::string_view name;
    const std::optional<std::string>& text;
    std::optional<int64_t> value;
  };
  // The order of this table must match the structured binding below, which names the columns by
  // position.
  Column columns[] = {
      {"gross_unit_price", line.gross_unit_price, {}},
      {"net_unit_price", line.net_unit_price, {}},
      {"discount_percent", line.discount_percent, {}},
      {"discount_amount_unit", line.discount_amount_unit, {}},
      {"discount_amount_total", line.discount_amount_total, {}},
      {"gross_price", line.gross_price, {}},
      {"net_price", line.net_price, {}},
  };
  // Every column is read before any is used, so an unreadable column fails the line even where its
  // value would go unused, such as gross_price beside a net_price.
  for (Column& c : columns) {
    auto [value, err] = Read(c.name, c.text);
    if (!err.ok()) return {{}, err};
    c.value = value;
  }
  const auto& [unit, net_unit, percent, discount_unit, discount_total, gross, net] = columns;
  if (!gross.value && !net.value) return {f, {}};
  f.kind = LineFigures::Kind::kPriced;
  f.net_total = net.value ? *net.value : *gross.value;
  f.discount_total = discount_total.value.value_or(0);
  // The gross is rebuilt from the net: net_price 277.88 with discount_amount_total 30.87 gives
  // 308.75.
  f.gross_total = f.net_total + f.discount_total;
  f.unit_cents = unit.value.value_or(0);
  f.net_unit = net_unit.value.value_or(f.unit_cents);
  f.discount_unit = discount_unit.value.value_or(0);
  f.discount_percent_hundredths = percent.value;
  // A line counts as amount-discounted only when no percent is stored and the stored discount
  // total is nonzero.
  f.discount_is_amount = !percent.value && discount_total.value.value_or(0) != 0;
  return {f, {}};
}

bool AgreesWithPricing(const StoredLine& line, std::string* why) {
  const auto fail = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  LineInput input;
  input.quantity = line.quantity;
  input.option = line.option;
  input.unit_price = TextOf(line.gross_unit_price);
  input.discount_percent = TextOf(line.discount_percent);
  // The amount is taken only without a percent. ToStored also writes discount_amount_total for a
  // percent discount, and passing both would make PriceLine refuse the pair.
  if (!Given(line.discount_percent)) input.discount_amount = TextOf(line.discount_amount_total);
  if (line.has_text_prices) {
    input.text_price =
        Given(line.unit_price_string) ? *line.unit_price_string : TextOf(line.gross_price_string);
  }
  auto [figures, err] = PriceLine(input);
  // A row the rules refuse, such as a text price beside a unit price, disagrees, with PriceLine's
  // message as the reason.
  if (!err.ok()) return fail(err.message);
  const StoredLine expected = ToStored(input, figures);
  // Text columns are never compared, only this flag and the decimal columns below.
  if (line.has_text_prices != expected.has_text_prices) {
    return fail(line.has_text_prices ? "has_text_prices is set on a line the rules do not price by text"
                                     : "has_text_prices is not set on a line the rules price by text");
  }
  struct Pair {
    std::string_view name;
    const std::optional<std::string>& stored;
    const std::optional<std::string>& expected;
    bool absent_is_zero;
  };
  const Pair pairs[] = {
      {"gross_unit_price", line.gross_unit_price, expected.gross_unit_price, false},
      {"net_unit_price", line.net_unit_price, expected.net_unit_price, false},
      {"discount_percent", line.discount_percent, expected.discount_percent, true},
      {"discount_amount_unit", line.discount_amount_unit, expected.discount_amount_unit, true},
      {"discount_amount_total", line.discount_amount_total, expected.discount_amount_total, true},
      {"gross_price", line.gross_price, expected.gross_price, false},
      {"net_price", line.net_price, expected.net_price, false},
  };
  for (const Pair& p : pairs) {
    auto [stored, stored_err] = Read(p.name, p.stored);
    if (!stored_err.ok()) return fail(stored_err.message);
    auto [want, want_err] = Read(p.name, p.expected);  // our own Decimal texts: always read
    // Discount columns compare absent as 0, so a stored 0.00 matches a line the rules give no
    // discount. Other columns must be both absent or equal as numbers, so "277.9" matches
    // "277.90".
    if (p.absent_is_zero) {
      stored = stored.value_or(0);
      want = want.value_or(0);
    }
    // The first differing column in table order is reported. An absent stored value shows as
    // "empty" and an absent expected one as "none".
    if (stored != want) {
      const std::string is = stored ? Decimal(*stored) : "empty";
      const std::string gives = want ? Decimal(*want) : "none";
      std::string reason(p.name);
      reason += " is ";
      reason += is;
      reason += " where the rules give ";
      reason += gives;
      return fail(std::move(reason));
    }
  }
  return true;
}

}  // namespace kez::pricing
