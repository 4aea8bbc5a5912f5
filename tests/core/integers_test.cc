// Whole numbers from paths, queries and form fields: sign and decimal digits
// only, refused or held at the ends of the range when too large.
#include "core/integers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace kez {
namespace {

constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

TEST(IntegersTest, ParsesSignAndDigitsOnly) {
  struct Case {
    std::string text;
    std::optional<int64_t> exact, saturating;
  };
  const Case cases[] = {
      {"42", 42, 42},
      {"+7", 7, 7},
      {"-0", 0, 0},
      {"007", 7, 7},
      {"9223372036854775807", kMax64, kMax64},
      {"-9223372036854775808", kMin64, kMin64},
      {"9223372036854775808", std::nullopt, kMax64},
      {"-99999999999999999999", std::nullopt, kMin64},
      {"", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt},
      {"1 ", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"1_000", std::nullopt, std::nullopt},
      {"+-1", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseInt64(c.text), c.exact) << '"' << c.text << '"';
    EXPECT_EQ(ParseInt64Saturating(c.text), c.saturating) << '"' << c.text << '"';
  }
}

TEST(IntegersTest, IdsStayWithinThirtyTwoBitsAndLimitsAreHeldThere) {
  EXPECT_EQ(ParseID("2147483647"), 2147483647);
  EXPECT_EQ(ParseID("-2147483648"), std::numeric_limits<int32_t>::min());
  // Narrowed, 4294967297 would read as id 1: refused instead.
  EXPECT_EQ(ParseID("4294967297"), std::nullopt);
  EXPECT_EQ(ParseID("2147483648"), std::nullopt);
  EXPECT_EQ(ParseInt32Saturating("4294967297"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(ParseInt32Saturating("-4294967297"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(ParseInt32Saturating("12a"), std::nullopt);
}

}  // namespace
}  // namespace kez
