// Sums of money, percents and quantities as people type them and as they are
// shown. Money is a whole number of cents (int64_t), percents are hundredths
// of a percent, quantities are ten-thousandths; nothing here uses binary
// floating point. Every function is pure and safe from any thread.
//
// Money text: blanks around it are ignored; then an optional sign and an
// optional "$" in either order ("-$3", "$-3"), digits with optional thousands
// commas (all groups of three after the first), and at most two decimals
// after a point. ".5" reads as 0.50; "5." is refused. The magnitude must stay
// below 10^13 cents, the range of the DECIMAL(15,2) columns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pricing/field_error.h"

namespace kez::pricing {

// Money held by the DECIMAL(15,2) columns: |cents| <= kMaxCents.
inline constexpr int64_t kMaxCents = 9'999'999'999'999;
// Default GST rate in hundredths of a percent (10 %).
inline constexpr int64_t kDefaultGstRateHundredths = 1000;

// Cents of a money text, or nothing when it is empty, malformed or too large.
std::optional<int64_t> ParseMoney(std::string_view text);
// The same with the reason of a refusal, named after `field`. Empty text is
// refused too ("is empty"): callers test for an absent value first.
Checked<int64_t> ParseMoneyField(std::string_view field, std::string_view text);

// A percent from 0 to 100 inclusive with at most two decimals, optionally
// followed by "%" ("10", "12.5", "7.25 %"), in hundredths; nothing otherwise.
std::optional<int64_t> ParsePercent(std::string_view text);
Checked<int64_t> ParsePercentField(std::string_view field, std::string_view text);

// The quantity column is free text ("25", "120 m", "3 pcs", "lot"); it prices
// by its leading number. Blanks before the number are skipped; the number is
// an optional sign, digits with optional thousands commas, and up to four
// decimals (".5" reads as 0.5). It must end the text or be followed by a
// blank or a letter ("120m" is 120). Text that does not start with a number
// ("", "lot", "m 120", "~5") has none. A number that cannot be read safely —
// more than four decimals, 10^13 or more, or followed by other marks as in
// "1/2", "2-3", "1,5" or "1.2.3" — has none either and says why in
// `problem`, so a line with such a quantity cannot carry a computed price.
struct Quantity {
  bool has_number = false;
  int64_t scaled = 0;   // the number × 10^4 when has_number
  std::string problem;  // e.g. "has more than four decimals"; empty when none
};
Quantity ParseQuantity(std::string_view text);

// "277.88", "-3.00", "0.00": the text of a DECIMAL(15,2) column.
std::string Decimal(int64_t cents);
// "$1,234.56", "-$3.00": money as shown on pages and printouts.
std::string Money(int64_t cents);
// "10.00" for 1000 hundredths.
std::string PercentText(int64_t hundredths);

}  // namespace kez::pricing
