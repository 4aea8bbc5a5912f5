// Money, percent and quantity texts: the forms people type that are read,
// the ones refused and why, and the texts sums are shown and stored as.
#include "pricing/texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace kez::pricing {
namespace {

// ParseMoney gives cents or nothing; ParseMoneyField gives cents or an error naming the field,
// with the reason. Accepted: a sign before or after the dollar sign, thousands commas in groups of
// three, a leading point, blanks around the text. Refused: more than two decimals even when the
// extra digit is 0, a point with nothing after it, and anything beyond 99,999,999,999.99 either
// way, however many digits.
TEST(MoneyTextTest, ReadsTypedFormsAndRefusesTheRestWithTheReason) {
  struct Case {
    std::string text;
    std::optional<int64_t> cents;
    std::string error;  // when refused
  };
  const Case cases[] = {
      {"12.35", 1235, ""},
      {"$1,234.5", 123450, ""},
      {"-3", -300, ""},
      {"+3", 300, ""},
      {"-$3.00", -300, ""},  // as Money() shows it
      {"$-3.00", -300, ""},
      {" 7 ", 700, ""},
      {".5", 50, ""},
      {"-0", 0, ""},
      {"0.07", 7, ""},
      {"1,234,567.89", 123456789, ""},
      {"99,999,999,999.99", 9'999'999'999'999, ""},  // the largest a column holds
      {"-99999999999.99", -9'999'999'999'999, ""},
      {"", std::nullopt, "price: \"\" is empty"},
      {"12.345", std::nullopt, "price: \"12.345\" has more than two decimals"},
      {"12.350", std::nullopt, "price: \"12.350\" has more than two decimals"},
      {"100000000000", std::nullopt, "price: \"100000000000\" is more than 99,999,999,999.99"},
      {"-100,000,000,000.00", std::nullopt, "price: \"-100,000,000,000.00\" is more than 99,999,999,999.99"},
      {"99999999999999999999999999999999", std::nullopt,
       "price: \"99999999999999999999999999999999\" is more than 99,999,999,999.99"},
      {"5.", std::nullopt, "price: \"5.\" has a point without decimals"},
      {"12,34", std::nullopt, "price: \"12,34\" has misplaced thousands commas"},
      {"1,2345", std::nullopt, "price: \"1,2345\" has misplaced thousands commas"},
      {"1234,567", std::nullopt, "price: \"1234,567\" has misplaced thousands commas"},
      {",123", std::nullopt, "price: \",123\" has misplaced thousands commas"},
      {"1,,234", std::nullopt, "price: \"1,,234\" is not a sum of money"},
      {"1,234,", std::nullopt, "price: \"1,234,\" is not a sum of money"},
      {"abc", std::nullopt, "price: \"abc\" is not a sum of money"},
      {"$", std::nullopt, "price: \"$\" is not a sum of money"},
      {"12 35", std::nullopt, "price: \"12 35\" is not a sum of money"},
      {"--3", std::nullopt, "price: \"--3\" is not a sum of money"},
      {"$$3", std::nullopt, "price: \"$$3\" is not a sum of money"},
      {"3$", std::nullopt, "price: \"3$\" is not a sum of money"},
      {"1e3", std::nullopt, "price: \"1e3\" is not a sum of money"},
      {"12.3.4", std::nullopt, "price: \"12.3.4\" is not a sum of money"},
      {"0x10", std::nullopt, "price: \"0x10\" is not a sum of money"},
      {"\xef\xbc\x91", std::nullopt, "price: \"\xef\xbc\x91\" is not a sum of money"},  // a full-width 1
  };
  for (const Case& c : cases) {
    // Both readers run on every row and must agree on which texts are read.
    EXPECT_EQ(ParseMoney(c.text), c.cents) << '"' << c.text << '"';
    auto [cents, err] = ParseMoneyField("price", c.text);
    // For refused texts only the field and message are checked, not the cents returned beside the
    // error.
    if (c.cents) {
      EXPECT_TRUE(err.ok()) << err.message;
      EXPECT_EQ(cents, *c.cents) << '"' << c.text << '"';
    } else {
      EXPECT_EQ(err.field, "price");
      EXPECT_EQ(err.message, c.error);
    }
  }
}

// Percents are read as hundredths, 12.5 → 1250, from 0 to 100 inclusive, with at most one % sign
// and a space before it allowed; commas are refused even in groups of three.
TEST(PercentTextTest, ReadsZeroToHundredWithTwoDecimals) {
  struct Case {
    std::string text;
    std::optional<int64_t> hundredths;
    std::string error;
  };
  const Case cases[] = {
      {"10", 1000, ""},
      {"12.5", 1250, ""},
      {"7.25 %", 725, ""},
      {"10%", 1000, ""},
      {"0", 0, ""},
      {"100", 10000, ""},
      {"100.00", 10000, ""},
      {"+5", 500, ""},
      {"100.01", std::nullopt, "discount_percent: \"100.01\" is not between 0 and 100"},
      {"-5", std::nullopt, "discount_percent: \"-5\" is not between 0 and 100"},
      {"10.005", std::nullopt, "discount_percent: \"10.005\" has more than two decimals"},
      {"ten", std::nullopt, "discount_percent: \"ten\" is not a percent"},
      {"%", std::nullopt, "discount_percent: \"%\" is not a percent"},
      {"5%%", std::nullopt, "discount_percent: \"5%%\" is not a percent"},
      {"1,000", std::nullopt, "discount_percent: \"1,000\" is not a percent"},
      {"", std::nullopt, "discount_percent: \"\" is empty"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParsePercent(c.text), c.hundredths) << '"' << c.text << '"';
    auto [hundredths, err] = ParsePercentField("discount_percent", c.text);
    if (c.hundredths) {
      EXPECT_EQ(hundredths, *c.hundredths) << '"' << c.text << '"';
    } else {
      EXPECT_EQ(err.message, c.error);
    }
  }
}

// ParseQuantity reads only the number at the start, scaled by 10,000 for four decimals (1.5 →
// 15000), and ignores a following word such as 'm' or 'pcs'. With no leading number it sets
// has_number false and leaves problem empty. With a number whose rest would change its meaning,
// more than four decimals, or 10^13 or more, has_number is false too but problem says why. The
// problem has no field name; PriceLine puts 'quantity: "…"' before it.
TEST(QuantityTextTest, PricesByTheLeadingNumberOnlyWhenItIsClear) {
  struct Case {
    std::string text;
    bool has_number;
    int64_t scaled;
    std::string problem;
  };
  const Case cases[] = {
      {"25", true, 250000, ""},
      {"120 m", true, 1200000, ""},
      {"120m", true, 1200000, ""},
      {"1.5", true, 15000, ""},
      {"-2", true, -20000, ""},
      {"+4", true, 40000, ""},
      {" 3 pcs", true, 30000, ""},
      {".5", true, 5000, ""},
      {"-.5 kg", true, -5000, ""},
      {"0", true, 0, ""},
      {"1.2345", true, 12345, ""},
      {"1,000 pcs", true, 10000000, ""},
      {"9999999999999.9999", true, 99'999'999'999'999'999, ""},
      // No leading number: such a line may be priced by text or not at all.
      {"", false, 0, ""},
      {"lot", false, 0, ""},
      {"m 120", false, 0, ""},
      {"~5", false, 0, ""},
      {"- 2", false, 0, ""},
      {"$5", false, 0, ""},
      {".", false, 0, ""},
      // A number that would be misread if its tail were dropped.
      {"1.23456", false, 0, "has more than four decimals"},
      {"1/2", false, 0, "does not start with a clear number"},
      {"2-3 days", false, 0, "does not start with a clear number"},
      {"1,5", false, 0, "does not start with a clear number"},
      {"3, 4", false, 0, "does not start with a clear number"},
      {"1.2.3", false, 0, "does not start with a clear number"},
      {"5.", false, 0, "does not start with a clear number"},
      {"5\xc2\xbd", false, 0, "does not start with a clear number"},  // 5½
      {"10000000000000", false, 0, "is 10,000,000,000,000 or more"},
  };
  // The largest accepted quantity, 9999999999999.9999, scales to 99,999,999,999,999,999, within
  // the range of int64_t.
  for (const Case& c : cases) {
    const Quantity q = ParseQuantity(c.text);
    EXPECT_EQ(q.has_number, c.has_number) << '"' << c.text << '"';
    EXPECT_EQ(q.scaled, c.scaled) << '"' << c.text << '"';
    EXPECT_EQ(q.problem, c.problem) << '"' << c.text << '"';
  }
}

// Decimal writes cents as plain two-decimal text with a leading minus, the form the stored columns
// hold; Money puts a dollar sign after the minus and adds thousands commas. ParseMoney reads both
// forms back to the same cents.
TEST(SumTextTest, ShowsCentsAsDecimalAndMoneyAndReadsThemBack) {
  struct Case {
    int64_t cents;
    std::string decimal, money;
  };
  const Case cases[] = {
      {27788, "277.88", "$277.88"},
      {-300, "-3.00", "-$3.00"},
      {0, "0.00", "$0.00"},
      {-5, "-0.05", "-$0.05"},
      {99999, "999.99", "$999.99"},
      {100000, "1000.00", "$1,000.00"},
      {123456789, "1234567.89", "$1,234,567.89"},
      {kMaxCents, "99999999999.99", "$99,999,999,999.99"},
      {-kMaxCents, "-99999999999.99", "-$99,999,999,999.99"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decimal(c.cents), c.decimal);
    EXPECT_EQ(Money(c.cents), c.money);
    EXPECT_EQ(ParseMoney(c.decimal), c.cents) << c.decimal;
    EXPECT_EQ(ParseMoney(c.money), c.cents) << c.money;
  }
  // Beyond the columns' range the texts are still right, not wrapped.
  EXPECT_EQ(Money(std::numeric_limits<int64_t>::min()), "-$92,233,720,368,547,758.08");
  // PercentText writes hundredths of a percent with two decimals, as in the stored
  // discount_percent '10.00'.
  EXPECT_EQ(PercentText(1000), "10.00");
  EXPECT_EQ(PercentText(1250), "12.50");
}

}  // namespace
}  // namespace kez::pricing
