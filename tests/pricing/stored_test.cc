// Line items as the table holds them: the columns a priced line is written
// with, figures read back from lines anyone wrote, and the check that a
// stored line's figures follow the rules.
#include "pricing/stored.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pricing/line.h"
#include "pricing/texts.h"

namespace kez::pricing {
namespace {

using Text = std::optional<std::string>;
// Stands for a column holding no value.
const Text kNull = std::nullopt;

// The decimal columns in table order, for comparing a line at a glance.
std::vector<Text> Decimals(const StoredLine& s) {
  // The order matches the Case decimals vectors, so each row lists gross_unit_price first and
  // net_price last.
  return {s.gross_unit_price,      s.net_unit_price, s.discount_percent, s.discount_amount_unit,
          s.discount_amount_total, s.gross_price,    s.net_price};
}

// The rows show that gross_price is written with the same discounted total as net_price (277.88,
// not 308.75). Sums are written as plain two-decimal text whatever was typed ('$1,000' →
// '1000.00'). discount_percent is empty for an amount discount, and every discount column is empty
// when there is none. A text price fills both string columns and sets has_price, leaving all seven
// decimals empty.
TEST(ToStoredTest, WritesTheColumnsOfEachKindOfLine) {
  struct Case {
    std::string note;
    LineInput input;
    std::vector<Text> decimals;  // gross_unit .. net_price
    bool has_text_prices, has_price;
    Text text;  // unit_price_string and gross_price_string
  };
  const Case cases[] = {
      {"percent",
       {"25", "12.35", "10", "", "", false},
       {"12.35", "11.12", "10.00", "1.23", "30.87", "277.88", "277.88"},
       false,
       true,
       kNull},
      {"amount",
       {"3", "10", "", "5", "", false},
       {"10.00", "8.33", kNull, "1.67", "5.00", "25.00", "25.00"},
       false,
       true,
       kNull},
      {"no discount",
       {"-2", "$1,000", "", "", "", true},
       {"1000.00", "1000.00", kNull, kNull, kNull, "-2000.00", "-2000.00"},
       false,
       true,
       kNull},
      {"text price", {"lot", "", "", "", "POA", false}, std::vector<Text>(7, kNull), true, true, "POA"},
      {"unpriced", {"lot", "", "", "", "", false}, std::vector<Text>(7, kNull), false, false, kNull},
  };
  for (const Case& c : cases) {
    auto [figures, err] = PriceLine(c.input);
    ASSERT_TRUE(err.ok()) << c.note << ": " << err.message;
    const StoredLine s = ToStored(c.input, figures);
    // The quantity column keeps the typed text, unit words and all.
    EXPECT_EQ(s.quantity, c.input.quantity) << c.note;
    EXPECT_EQ(s.option, c.input.option) << c.note;
    EXPECT_EQ(Decimals(s), c.decimals) << c.note;
    EXPECT_EQ(s.has_text_prices, c.has_text_prices) << c.note;
    EXPECT_EQ(s.has_price, c.has_price) << c.note;
    EXPECT_EQ(s.unit_price_string, c.text) << c.note;
    EXPECT_EQ(s.gross_price_string, c.text) << c.note;
    // What is written reads back as what was priced.
    auto [back, back_err] = FiguresOfStored(s);
    ASSERT_TRUE(back_err.ok()) << back_err.message;
    EXPECT_EQ(back.kind, figures.kind) << c.note;
    EXPECT_EQ(back.net_total, figures.net_total) << c.note;
    EXPECT_EQ(back.gross_total, figures.gross_total) << c.note;
    EXPECT_EQ(back.discount_total, figures.discount_total) << c.note;
    EXPECT_EQ(back.net_unit, figures.net_unit) << c.note;
    EXPECT_EQ(back.text_price, figures.text_price) << c.note;
    std::string why;
    // why receives the reason when the columns disagree, and is printed only if this check fails.
    EXPECT_TRUE(AgreesWithPricing(s, &why)) << c.note << ": " << why;
  }
}

// A stored line of the first ToStored case, to be spoilt one column at a time.
StoredLine Priced() {
  StoredLine s;
  s.quantity = "25";
  s.gross_unit_price = "12.35";
  s.net_unit_price = "11.12";
  s.discount_percent = "10.00";
  s.discount_amount_unit = "1.23";
  s.discount_amount_total = "30.87";
  s.gross_price = "277.88";
  s.net_price = "277.88";
  return s;
}

// A stored line counts by its net_price, or by its gross_price when that is the only total; a unit
// price alone, an empty string or a text line gives no total, and a text line's stale net_price is
// ignored. A column that is not a sum of money is an error naming that column, and the quantity
// need not hold a number when a total is stored.
TEST(FiguresOfStoredTest, ReadsTheTotalsOfLinesWhoeverWroteThem) {
  struct Case {
    std::string note;
    StoredLine line;
    LineFigures::Kind kind;
    int64_t net_total;
    std::string error;
  };
  StoredLine net_only;
  net_only.quantity = "lot";
  net_only.net_price = "12.00";
  StoredLine gross_only;
  gross_only.gross_price = "7.50";
  StoredLine unit_only;  // a unit price alone gives no total to count
  unit_only.quantity = "2";
  unit_only.gross_unit_price = "3.00";
  StoredLine text;
  text.has_text_prices = true;
  text.gross_price_string = "TBA";
  text.net_price = "9.99";  // stale: a text line is outside the totals
  StoredLine option = Priced();
  option.option = true;
  StoredLine bad = Priced();
  bad.discount_amount_unit = "1.2.3";
  StoredLine empty_is_null;
  // An empty string is read like an absent column, not as an error.
  empty_is_null.gross_price = "";
  const Case cases[] = {
      {"priced", Priced(), LineFigures::Kind::kPriced, 27788, ""},
      {"net only", net_only, LineFigures::Kind::kPriced, 1200, ""},
      {"gross only", gross_only, LineFigures::Kind::kPriced, 750, ""},
      {"unit only", unit_only, LineFigures::Kind::kUnpriced, 0, ""},
      {"text", text, LineFigures::Kind::kText, 0, ""},
      {"option", option, LineFigures::Kind::kPriced, 27788, ""},
      {"empty column", empty_is_null, LineFigures::Kind::kUnpriced, 0, ""},
      {"malformed column", bad, LineFigures::Kind::kUnpriced, 0,
       "discount_amount_unit: \"1.2.3\" is not a sum of money"},
  };
  // Lines read without an error are kept to be totalled below.
  std::vector<LineFigures> lines;
  for (const Case& c : cases) {
    auto [f, err] = FiguresOfStored(c.line);
    EXPECT_EQ(err.message, c.error) << c.note;
    if (!err.ok()) continue;
    EXPECT_EQ(f.kind, c.kind) << c.note;
    EXPECT_EQ(f.net_total, c.net_total) << c.note;
    EXPECT_EQ(f.option, c.line.option) << c.note;
    lines.push_back(f);
  }
  // A text line's text price is read from gross_price_string.
  EXPECT_EQ(FiguresOfStored(text).value.text_price, "TBA");
  // 277.88 + 12.00 + 7.50; the option and the text line stay out.
  const Totals t = TotalsOf(lines, true, kDefaultGstRateHundredths);
  EXPECT_EQ(t.subtotal, 29738);
  EXPECT_EQ(t.gst, 2974);
}

// Each stored line is priced again from its quantity, unit price and discount, and every decimal
// column is compared by value, so '10' and '10.00' agree. An empty discount column counts as 0.00,
// but an empty total is reported as empty; on a text line any figure disagrees, since the rules
// give none. why gets '<column> is X where the rules give Y', or the parse error of a bad column.
TEST(AgreesWithPricingTest, FindsStoredFiguresTheRulesWouldNotGive) {
  struct Case {
    std::string note;
    StoredLine line;
    bool agrees;
    std::string why;
  };
  // Copies Priced() and applies one change, so each such row differs from an agreeing line in one
  // column only.
  const auto with = [](auto change) {
    StoredLine s = Priced();
    change(s);
    return s;
  };
  StoredLine amount;
  // Quantity 3 with a unit word, at 10.00 less 5.00: the stored unit figures 8.33 and 1.67 are the
  // ones the rules give.
  amount.quantity = "3 pcs";
  amount.gross_unit_price = "10.00";
  amount.net_unit_price = "8.33";
  amount.discount_amount_unit = "1.67";
  amount.discount_amount_total = "5.00";
  amount.gross_price = "25.00";
  amount.net_price = "25.00";
  StoredLine plain;  // no discount columns at all, or zeros in them
  plain.quantity = "2";
  plain.gross_unit_price = "1.50";
  plain.net_unit_price = "1.50";
  plain.gross_price = "3.00";
  plain.net_price = "3.00";
  StoredLine text;
  text.quantity = "lot";
  text.has_text_prices = true;
  text.unit_price_string = "POA";
  const Case cases[] = {
      {"as priced", Priced(), true, ""},
      {"amount discount", amount, true, ""},
      {"no discount", plain, true, ""},
      {"zero discounts",
       [&] {
         StoredLine s = plain;
         s.discount_amount_unit = "0.00";
         s.discount_amount_total = "0.00";
         return s;
       }(),
       true, ""},
      {"text", text, true, ""},
      {"same number, other text", with([](StoredLine& s) { s.discount_percent = "10"; }), true, ""},
      // The unit rounded first and multiplied back: 11.12 × 25.
      {"net from the rounded unit", with([](StoredLine& s) { s.net_price = "278.00"; }), false,
       "net_price is 278.00 where the rules give 277.88"},
      {"unit figure", with([](StoredLine& s) { s.net_unit_price = "11.11"; }), false,
       "net_unit_price is 11.11 where the rules give 11.12"},
      {"missing total", with([](StoredLine& s) { s.gross_price.reset(); }), false,
       "gross_price is empty where the rules give 277.88"},
      {"discount left out", with([](StoredLine& s) { s.discount_amount_total.reset(); }), false,
       "discount_amount_total is 0.00 where the rules give 30.87"},
      {"figures on a text line",
       [&] {
         StoredLine s = text;
         s.gross_price = "5.00";
         return s;
       }(),
       false, "gross_price is 5.00 where the rules give none"},
      {"quantity without a number", with([](StoredLine& s) { s.quantity = "a few"; }), false,
       "quantity: \"a few\" has no number to price by"},
      {"malformed column", with([](StoredLine& s) { s.net_price = "n/a"; }), false,
       "net_price: \"n/a\" is not a sum of money"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(AgreesWithPricing(c.line, &why), c.agrees) << c.note;
    EXPECT_EQ(why, c.why) << c.note;
  }
  // why may be null; the disagreement is still reported through the result.
  EXPECT_FALSE(AgreesWithPricing(with([](StoredLine& s) { s.net_price = "1"; }), nullptr));
}

}  // namespace
}  // namespace kez::pricing
