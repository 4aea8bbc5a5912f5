/*
 * Turns one typed line into exact cent figures, and sums priced lines into a document's totals.
 * PriceLine first settles which fields were given, after trimming blanks. It refuses conflicting
 * or orphaned fields, then parses the unit price, discount and quantity through texts.h. It works
 * every figure in Wide integers and rounds each result once with RoundedDiv. TotalsOf only adds
 * the net totals PriceLine produced and rounds GST on their sum.
 */
#include "pricing/line.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "pricing/field_error.h"
#include "pricing/rounding.h"
#include "pricing/texts.h"

namespace kez::pricing {
namespace {

constexpr Wide kQuantityScale = 10'000;  // quantities are ten-thousandths
constexpr Wide kPercentScale = 10'000;   // 100 % in hundredths

// Strips only spaces and tabs. This decides whether a field counts as given; the parsers then trim
// again by their own rules.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

Checked<LineFigures> Refuse(std::string_view field, std::string message) {
  Checked<LineFigures> r;
  r.error.field = std::string(field);
  r.error.message = std::string(field) + ": " + std::move(message);
  return r;
}

std::string Quote(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool Fits(Wide v) { return v <= kMaxCents && v >= -kMaxCents; }

}  // namespace

Checked<LineFigures> PriceLine(const LineInput& input) {
  const std::string_view unit_text = Trim(input.unit_price);
  const std::string_view text_price = Trim(input.text_price);
  const std::string_view percent_text = Trim(input.discount_percent);
  const std::string_view amount_text = Trim(input.discount_amount);
  // Conflicts are checked before any parsing, so a malformed text in a conflicting pair is
  // reported as the conflict.
  if (!text_price.empty() && !unit_text.empty()) {
    return Refuse("text_price",
                  Quote(input.text_price) + " is given with a unit price; give one or the other");
  }
  if (!percent_text.empty() && !amount_text.empty()) {
    return Refuse("discount_amount",
                  Quote(input.discount_amount) + " is given with a percent discount; give one or the other");
  }
  LineFigures f;
  f.option = input.option;
  // Without a unit price the line has no sums. A text price makes it kText, otherwise it is
  // kUnpriced, and the quantity is never read.
  if (unit_text.empty()) {
    if (!percent_text.empty()) return Refuse("discount_percent", "a discount needs a unit price");
    if (!amount_text.empty()) return Refuse("discount_amount", "a discount needs a unit price");
    f.kind = text_price.empty() ? LineFigures::Kind::kUnpriced : LineFigures::Kind::kText;
    f.text_price = std::string(text_price);
    return {f, {}};
  }

  const Checked<int64_t> unit_price = ParseMoneyField("unit_price", input.unit_price);
  if (!unit_price.error.ok()) return {{}, unit_price.error};
  const int64_t unit = unit_price.value;
  if (!percent_text.empty()) {
    auto [percent, err] = ParsePercentField("discount_percent", input.discount_percent);
    if (!err.ok()) return {{}, err};
    f.discount_percent_hundredths = percent;
  }
  int64_t amount = 0;
  if (!amount_text.empty()) {
    auto [cents, err] = ParseMoneyField("discount_amount", input.discount_amount);
    if (!err.ok()) return {{}, err};
    // An amount of exactly 0 still sets discount_is_amount, so its columns are written, though net
    // stays equal to gross.
    if (cents < 0) return Refuse("discount_amount", Quote(input.discount_amount) + " is negative");
    amount = cents;
    f.discount_is_amount = true;
  }
  const Quantity qty = ParseQuantity(input.quantity);
  // A problem text comes from ParseQuantity, for example too many decimals. An empty one means the
  // text did not start with a number at all.
  if (!qty.has_number) {
    if (!qty.problem.empty()) return Refuse("quantity", Quote(input.quantity) + " " + qty.problem);
    return Refuse("quantity", Quote(input.quantity) + " has no number to price by");
  }

  const Wide q = qty.scaled;
  const Wide u = unit;
  const auto too_large = [&] {
    return Refuse("quantity",
                  Quote(input.quantity) + " at " + Decimal(unit) + " comes to more than 99,999,999,999.99");
  };
  // Quantities are ten-thousandths: 25 at 12.35 is 250000 × 1235 / 10000 = 30875 cents.
  const Wide gross = RoundedDiv(q * u, kQuantityScale);
  if (!Fits(gross)) return too_large();
  Wide net = gross;
  // The optional is tested for presence, so a given 0 % also takes this path and yields net equal
  // to gross.
  if (f.discount_percent_hundredths) {
    // One exact product, one rounding: 25 × 12.35 less 10 % is 277.875,
    // stored as 277.88.
    net =
        RoundedDiv(q * u * (kPercentScale - *f.discount_percent_hundredths), kQuantityScale * kPercentScale);
  } else if (amount > 0) {
    // Only a positive gross leaves room for an amount: on a zero or negative line any amount above
    // 0 is refused.
    if (amount > gross) {
      return Refuse("discount_amount", Quote(input.discount_amount) + " is more than the line's total " +
                                           Decimal(static_cast<int64_t>(gross)));
    }
    net = gross - amount;
  }
  const Wide discount = gross - net;
  Wide net_unit = 0;
  Wide discount_unit = 0;
  // Continuing the example, net 27788 gives 27788 × 10000 / 250000 = 1111.52, so net_unit is 1112.
  // The discount of 3087 gives discount_unit 123.
  if (q != 0) {
    // Divide by |q| so that the divisor is positive; the sign moves to the
    // dividend.
    const Wide sign = q < 0 ? -1 : 1;
    net_unit = RoundedDiv(net * kQuantityScale * sign, q * sign);
    discount_unit = RoundedDiv(discount * kQuantityScale * sign, q * sign);
  } else {
    // Nothing to divide: the unit figures are those of one unit.
    const Wide percent = f.discount_percent_hundredths.value_or(0);
    // With 10 % on 12.35, one unit loses 1235 × 1000 / 10000 = 123.5, rounded to 124, so net_unit
    // is 1111. An amount discount leaves the unit price whole.
    net_unit = u - RoundedDiv(u * percent, kPercentScale);
    discount_unit = u - net_unit;
  }
  // |net| <= |gross| and |discount| <= |gross|; the unit figures can pass
  // the range when a tiny quantity's total was rounded up.
  if (!Fits(net_unit) || !Fits(discount_unit)) return too_large();
  f.kind = LineFigures::Kind::kPriced;
  f.unit_cents = unit;
  f.gross_total = static_cast<int64_t>(gross);
  f.net_total = static_cast<int64_t>(net);
  f.discount_total = static_cast<int64_t>(discount);
  f.net_unit = static_cast<int64_t>(net_unit);
  f.discount_unit = static_cast<int64_t>(discount_unit);
  return {f, {}};
}

Totals TotalsOf(std::span<const LineFigures> lines, bool gst, int64_t rate_hundredths) {
  Totals t;
  for (const LineFigures& line : lines) {
    // Text, unpriced and option lines add nothing, and an empty span gives all zeros.
    if (line.counts()) t.subtotal += line.net_total;
  }
  // rate_hundredths is ignored unless gst is set. At 1000 (10 %), a subtotal of 27788 gives
  // 2778.8, so GST is 2779 and the total 30567.
  if (gst) {
    // Worked out once on the subtotal: per-line GST would round each line
    // and could drift from this by a cent per line.
    t.gst = static_cast<int64_t>(RoundedDiv(static_cast<Wide>(t.subtotal) * rate_hundredths, kPercentScale));
  }
  t.total = t.subtotal + t.gst;
  return t;
}

}  // namespace kez::pricing
