// What a line's quantity, unit price and discount come to, the errors of a
// line that cannot be priced, and a document's subtotal, GST and total.
#include "pricing/line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pricing/texts.h"

namespace kez::pricing {
namespace {

using Kind = LineFigures::Kind;

// Expected figures of one line, all in cents: the whole line before discount, the discount on the
// whole line and on one unit, and the whole line and one unit after discount.
struct Figures {
  int64_t gross_total, discount_total, discount_unit, net_total, net_unit;
};

// Each row shows how the figures hang together: the net total is rounded once from quantity × unit
// × (1 − percent), the discount total is gross less net, the net unit is net total ÷ quantity
// rounded, and the discount unit is gross unit less net unit. For the percent row, 30875 − 27788 =
// 3087, and 27788 ÷ 25 = 1111.52 → 1112, so 1235 − 1112 = 123.
TEST(PriceLineTest, WorksOutEachFigureExactlyAndRoundsOnce) {
  struct Case {
    std::string note;
    LineInput input;
    Figures want;
  };
  // More traces: an amount of 5 on 3 × 10.00 leaves 25.00, 2500 ÷ 3 = 833.3 → 833 and 1000 − 833 =
  // 167; in the largest-total-less-50 % row, half of 9,999,999,999,999 cents rounds to
  // 5,000,000,000,000, whose unit of about 0.5 cents rounds to 1, so the discount unit is 0.
  const Case cases[] = {
      // 308.75 less 10 % is 277.875: one rounding gives 277.88; rounding the
      // unit first (11.115 → 11.12, × 25) would give 278.00.
      {"percent", {"25", "12.35", "10", "", "", false}, {30875, 3087, 123, 27788, 1112}},
      {"no discount", {"25", "12.35", "", "", "", false}, {30875, 0, 0, 30875, 1235}},
      {"amount", {"3", "10.00", "", "5", "", false}, {3000, 500, 167, 2500, 833}},
      {"amount of zero", {"3", "10.00", "", "0", "", false}, {3000, 0, 0, 3000, 1000}},
      {"percent with decimals", {"3", "9.99", "12.5", "", "", false}, {2997, 375, 125, 2622, 874}},
      {"whole discount", {"2", "10", "100", "", "", false}, {2000, 2000, 1000, 0, 0}},
      {"quantity with a unit", {"120 m", "1.99", "", "", "", false}, {23880, 0, 0, 23880, 199}},
      {"leading point", {".5", "10", "", "", "", false}, {500, 0, 0, 500, 1000}},
      // Halves go away from zero, on either side.
      {"half cent up", {"0.5", "0.01", "", "", "", false}, {1, 0, 0, 1, 2}},
      {"half cent down", {"-0.5", "0.01", "", "", "", false}, {-1, 0, 0, -1, 2}},
      {"half of a 4.5", {"1.5", "0.03", "", "", "", false}, {5, 0, 0, 5, 3}},
      {"negative half of a 4.5", {"-1.5", "0.03", "", "", "", false}, {-5, 0, 0, -5, 3}},
      {"negative unit", {"1.5", "-0.03", "", "", "", false}, {-5, 0, 0, -5, -3}},
      {"discount lost to the half", {"1", "0.05", "10", "", "", false}, {5, 0, 0, 5, 5}},
      {"negative discount lost to the half", {"1", "-0.05", "10", "", "", false}, {-5, 0, 0, -5, -5}},
      // A credit line: the percent shrinks its size.
      {"negative quantity", {"-2", "10.00", "25", "", "", false}, {-2000, -500, 250, -1500, 750}},
      // Nothing to divide by: the unit figures are those of one unit.
      {"zero quantity, percent", {"0", "12.35", "10", "", "", false}, {0, 0, 124, 0, 1111}},
      {"zero quantity, amount of zero", {"0", "12.35", "", "0", "", false}, {0, 0, 0, 0, 1235}},
      {"zero quantity", {"0 m", "12.35", "", "", "", false}, {0, 0, 0, 0, 1235}},
      {"largest unit",
       {"1", "99,999,999,999.99", "", "", "", false},
       {kMaxCents, 0, 0, kMaxCents, kMaxCents}},
      {"largest total", {"9999999999999", "0.01", "", "", "", false}, {kMaxCents, 0, 0, kMaxCents, 1}},
      {"largest total less 50 %",
       {"9999999999999", "0.01", "50", "", "", false},
       {kMaxCents, 4'999'999'999'999, 0, 5'000'000'000'000, 1}},
  };
  // With zero quantity, the rows show the unit discount rounded on its own, 12.35 × 10 % = 1.235 →
  // 1.24, and the net unit taken as 12.35 − 1.24 = 11.11, rather than 11.115 rounded to 11.12.
  for (const Case& c : cases) {
    auto [f, err] = PriceLine(c.input);
    // ASSERT ends the test at the first refused row, so no later check reads the figures of a
    // refused line; the note names the row.
    ASSERT_TRUE(err.ok()) << c.note << ": " << err.message;
    EXPECT_EQ(f.kind, Kind::kPriced) << c.note;
    EXPECT_TRUE(f.counts()) << c.note;
    EXPECT_EQ(f.gross_total, c.want.gross_total) << c.note;
    EXPECT_EQ(f.discount_total, c.want.discount_total) << c.note;
    EXPECT_EQ(f.discount_unit, c.want.discount_unit) << c.note;
    EXPECT_EQ(f.net_total, c.want.net_total) << c.note;
    EXPECT_EQ(f.net_unit, c.want.net_unit) << c.note;
  }
}

// Lines priced by text, lines left without a price and lines marked as options all give counts()
// false, so none adds to a document's totals; a priced option still has kind kPriced.
TEST(PriceLineTest, TextPricesOptionsAndUnpricedLinesStayOutOfTheTotals) {
  struct Case {
    std::string note;
    LineInput input;
    Kind kind;
    std::string text_price;
    bool counts;
  };
  // A text price needs no number in the quantity ('lot' passes) and has its surrounding blanks
  // trimmed; an empty quantity with no price gives kUnpriced rather than an error.
  const Case cases[] = {
      {"text price", {"lot", "", "", "", "POA", false}, Kind::kText, "POA", false},
      {"text price, blanks trimmed", {"2", "", "", "", " TBA ", false}, Kind::kText, "TBA", false},
      {"no price", {"1", "", "", "", "", false}, Kind::kUnpriced, "", false},
      {"no price, no number", {"", "", "", "", "", false}, Kind::kUnpriced, "", false},
      {"priced option", {"2", "5.00", "", "", "", true}, Kind::kPriced, "", false},
      {"text option", {"2", "", "", "", "POA", true}, Kind::kText, "POA", false},
  };
  for (const Case& c : cases) {
    auto [f, err] = PriceLine(c.input);
    ASSERT_TRUE(err.ok()) << c.note << ": " << err.message;
    EXPECT_EQ(f.kind, c.kind) << c.note;
    EXPECT_EQ(f.text_price, c.text_price) << c.note;
    EXPECT_EQ(f.option, c.input.option) << c.note;
    EXPECT_EQ(f.counts(), c.counts) << c.note;
  }
  // An option is still worked out, to be shown beside the lines.
  auto [option, err] = PriceLine({"2", "5.00", "", "", "", true});
  // 2 × 5.00 gives 1000 cents although counts() is false for this line; the error is not checked
  // here.
  EXPECT_EQ(option.net_total, 1000);
}

// Each refusal puts the field at fault in err.field and writes err.message as that field, the text
// as typed in quotes, then the reason. A text price with a unit price, or an amount with a
// percent, is refused outright; a discount without a unit price is refused even beside a text
// price.
TEST(PriceLineTest, RefusesALineThatCannotBePricedNamingTheField) {
  struct Case {
    LineInput input;
    std::string field, message;
  };
  // An amount discount may not exceed the line's gross total, so on a credit line (-1 × 10 =
  // -10.00) or a zero line any positive amount is refused. The over-limit message quotes the
  // quantity and then the unit price, where each alone is in range but their product is not.
  const Case cases[] = {
      {{"1", "5", "", "", "POA", false},
       "text_price",
       "text_price: \"POA\" is given with a unit price; give one or the other"},
      {{"1", "5", "10", "2", "", false},
       "discount_amount",
       "discount_amount: \"2\" is given with a percent discount; give one or the other"},
      {{"1", "12.345", "", "", "", false}, "unit_price", "unit_price: \"12.345\" has more than two decimals"},
      {{"1", "twelve", "", "", "", false}, "unit_price", "unit_price: \"twelve\" is not a sum of money"},
      {{"1", "100000000000", "", "", "", false},
       "unit_price",
       "unit_price: \"100000000000\" is more than 99,999,999,999.99"},
      {{"lot", "5", "", "", "", false}, "quantity", "quantity: \"lot\" has no number to price by"},
      {{"", "5", "", "", "", false}, "quantity", "quantity: \"\" has no number to price by"},
      {{"m 120", "5", "", "", "", false}, "quantity", "quantity: \"m 120\" has no number to price by"},
      {{"1.23456", "5", "", "", "", false}, "quantity", "quantity: \"1.23456\" has more than four decimals"},
      {{"1/2", "5", "", "", "", false}, "quantity", "quantity: \"1/2\" does not start with a clear number"},
      {{"2", "99999999999.99", "", "", "", false},
       "quantity",
       "quantity: \"2\" at 99999999999.99 comes to more than 99,999,999,999.99"},
      {{"9999999999999", "0.02", "", "", "", false},
       "quantity",
       "quantity: \"9999999999999\" at 0.02 comes to more than 99,999,999,999.99"},
      {{"-9999999999999", "0.02", "", "", "", false},
       "quantity",
       "quantity: \"-9999999999999\" at 0.02 comes to more than 99,999,999,999.99"},
      // The total rounds up to 10,000,000.00, and so its one unit to 10^11.
      {{"0.0001", "99999999999.99", "", "", "", false},
       "quantity",
       "quantity: \"0.0001\" at 99999999999.99 comes to more than 99,999,999,999.99"},
      {{"1", "5", "101", "", "", false},
       "discount_percent",
       "discount_percent: \"101\" is not between 0 and 100"},
      {{"1", "5", "-5", "", "", false},
       "discount_percent",
       "discount_percent: \"-5\" is not between 0 and 100"},
      {{"1", "5", "10.005", "", "", false},
       "discount_percent",
       "discount_percent: \"10.005\" has more than two decimals"},
      {{"1", "5", "", "-1", "", false}, "discount_amount", "discount_amount: \"-1\" is negative"},
      {{"1", "5", "", "1.001", "", false},
       "discount_amount",
       "discount_amount: \"1.001\" has more than two decimals"},
      {{"3", "10", "", "30.01", "", false},
       "discount_amount",
       "discount_amount: \"30.01\" is more than the line's total 30.00"},
      {{"-1", "10", "", "1", "", false},
       "discount_amount",
       "discount_amount: \"1\" is more than the line's total -10.00"},
      {{"0", "10", "", "1", "", false},
       "discount_amount",
       "discount_amount: \"1\" is more than the line's total 0.00"},
      {{"1", "", "10", "", "POA", false},
       "discount_percent",
       "discount_percent: a discount needs a unit price"},
      {{"1", "", "", "5", "", false}, "discount_amount", "discount_amount: a discount needs a unit price"},
  };
  for (const Case& c : cases) {
    auto [f, err] = PriceLine(c.input);
    EXPECT_EQ(err.field, c.field) << c.message;
    EXPECT_EQ(err.message, c.message);
  }
}

// A document's lines given as inputs; each must price.
std::vector<LineFigures> Lines(const std::vector<LineInput>& inputs) {
  std::vector<LineFigures> lines;
  for (const LineInput& input : inputs) {
    auto [f, err] = PriceLine(input);
    // EXPECT rather than ASSERT: a line that fails to price is still pushed with whatever figures
    // came back, and the test goes on to check the totals.
    EXPECT_TRUE(err.ok()) << err.message;
    lines.push_back(f);
  }
  return lines;
}

// TotalsOf sums the net totals of the lines that count into the subtotal, applies GST once to that
// subtotal with halves going away from zero, and adds it to give the total; with gst false the GST
// is 0 and the total is the subtotal.
TEST(TotalsTest, SumsTheLinesThatCountAndWorksOutGstOnceOnTheSubtotal) {
  struct Case {
    std::string note;
    std::vector<LineInput> lines;
    bool gst;
    // Hundredths of a percent: 1000 is 10 % and 1234 is 12.34 %, which on 100.00 gives 12.34.
    int64_t rate_hundredths;
    Totals want;
    int64_t per_line_gst;  // what GST worked out on each line would sum to
  };
  // 0.05 at 10 % is exactly half a cent and 0.04 at 10 % is 0.4 of a cent, so repeated lines of
  // these make per-line rounding drift up or down from rounding once.
  const LineInput five_cents{"1", "0.05", "", "", "", false};
  const LineInput four_cents{"1", "0.04", "", "", "", false};
  // Subtotal 12.50 = 10.00 + 2 × 1.25; the text, unpriced and option lines add nothing.
  const std::vector<LineInput> mixed = {
      {"1", "10.00", "", "", "", false},  // counts
      {"1", "", "", "", "POA", false},    // text price
      {"1", "", "", "", "", false},       // unpriced
      {"1", "5.00", "", "", "", true},    // option
      {"2", "1.25", "", "", "", false},   // counts
  };
  // More traces: 33.33 at 15 % is 4.9995 → 5.00; -0.05 at 10 % is -0.005 → -0.01, away from zero
  // as in the line figures; no lines give zeros throughout.
  const Case cases[] = {
      {"mixed, GST", mixed, true, kDefaultGstRateHundredths, {1250, 125, 1375}, 125},
      {"mixed, no GST", mixed, false, kDefaultGstRateHundredths, {1250, 0, 1250}, 0},
      // 0.15 × 10 % = 0.015 → 0.02; per line 0.005 → 0.01 each, 0.03.
      {"halves per line", {five_cents, five_cents, five_cents}, true, 1000, {15, 2, 17}, 3},
      // 0.12 × 10 % = 0.012 → 0.01; per line 0.004 → 0.00 each, 0.00.
      {"lost per line", {four_cents, four_cents, four_cents}, true, 1000, {12, 1, 13}, 0},
      {"other rate", {{"1", "33.33", "", "", "", false}}, true, 1500, {3333, 500, 3833}, 500},
      {"rate with decimals", {{"1", "100", "", "", "", false}}, true, 1234, {10000, 1234, 11234}, 1234},
      {"negative half", {{"1", "-0.05", "", "", "", false}}, true, 1000, {-5, -1, -6}, -1},
      {"zero rate", {five_cents}, true, 0, {5, 0, 5}, 0},
      {"no lines", {}, true, 1000, {0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    const std::vector<LineFigures> lines = Lines(c.lines);
    const Totals t = TotalsOf(lines, c.gst, c.rate_hundredths);
    EXPECT_EQ(t.subtotal, c.want.subtotal) << c.note;
    EXPECT_EQ(t.gst, c.want.gst) << c.note;
    EXPECT_EQ(t.total, c.want.total) << c.note;
    int64_t per_line = 0;
    // {&line, 1} makes a one-line range from the line's address, so each line is totalled alone;
    // summing those GSTs shows how they differ from the document's GST in the half-cent rows.
    for (const LineFigures& line : lines) per_line += TotalsOf({&line, 1}, c.gst, c.rate_hundredths).gst;
    EXPECT_EQ(per_line, c.per_line_gst) << c.note;
  }
}

}  // namespace
}  // namespace kez::pricing
