/*
 * Parses typed money, percents and quantities into scaled integers, and formats cents back into
 * text. Each parser trims or skips blanks and reads an optional sign, plus a dollar sign for
 * money. It then hands the digits to ReadNumber, which returns the scaled value, where the number
 * stops and one fault. The caller checks what follows the number and words the fault its own way.
 */
#include "pricing/texts.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pricing/field_error.h"

namespace kez::pricing {
namespace {

using Wide = __int128;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

enum class Fault { kNone, kNoDigits, kGrouping, kPointWithoutDecimals, kTooManyDecimals, kTooLarge };

// An unsigned decimal read from the start of a text.
struct Number {
  Wide scaled = 0;  // the value × 10^places
  size_t end = 0;   // where the number stops
  Fault fault = Fault::kNone;
};

// Reads digits (with thousands commas when `commas`), then a point and
// decimals, from `s` at `pos`. The value must stay at or below `max_scaled`.
// Reading goes on past a fault to the end of the number, so that the caller
// sees where the number stops either way.
Number ReadNumber(std::string_view s, size_t pos, int places, bool commas, Wide max_scaled) {
  Number n;
  Wide whole = 0;
  bool too_large = false;
  int digits = 0;        // in the integer part
  int group = 0;         // digits since the last comma
  bool grouped = false;  // a comma was seen
  bool bad_grouping = false;
  // Accumulation stops at 2^100 so the whole part never overflows the 128-bit integer; a capped
  // value is reported as too large.
  constexpr Wide kCap = static_cast<Wide>(1) << 100;
  while (pos < s.size()) {
    char c = s[pos];
    if (IsDigit(c)) {
      if (whole < kCap) whole = whole * 10 + (c - '0');
      ++digits;
      ++group;
      ++pos;
    } else if (c == ',' && commas && pos + 1 < s.size() && IsDigit(s[pos + 1])) {
      if (digits == 0 || (grouped ? group != 3 : group > 3)) bad_grouping = true;
      grouped = true;
      group = 0;
      ++pos;
    } else {
      break;
    }
  }
  if (grouped && group != 3) bad_grouping = true;
  Wide scale = 1;
  for (int i = 0; i < places; ++i) scale *= 10;
  Wide fraction = 0;
  int decimals = 0;
  bool point = false;
  if (pos < s.size() && s[pos] == '.') {
    point = true;
    ++pos;
    while (pos < s.size() && IsDigit(s[pos])) {
      // Decimals past `places` are counted but not added, so the fault can still be reported.
      if (decimals < places) fraction = fraction * 10 + (s[pos] - '0');
      ++decimals;
      ++pos;
    }
  }
  // The end is recorded before any fault returns, so callers can tell trailing text apart from a
  // bad number.
  n.end = pos;
  if (digits == 0 && decimals == 0) {
    n.fault = Fault::kNoDigits;
    return n;
  }
  // Short decimals are padded: "12.3" with two places gives 12 × 100 + 30 = 1230, and ".5" gives
  // 50.
  for (int i = decimals; i < places; ++i) fraction *= 10;
  if (whole >= kCap) too_large = true;
  if (!too_large) {
    n.scaled = whole * scale + fraction;
    too_large = n.scaled > max_scaled;
  }
  // Only one fault is kept, in this order of precedence: grouping, bare point, too many decimals,
  // too large.
  if (bad_grouping) {
    n.fault = Fault::kGrouping;
  } else if (point && decimals == 0) {
    n.fault = Fault::kPointWithoutDecimals;
  } else if (decimals > places) {
    n.fault = Fault::kTooManyDecimals;
  } else if (too_large) {
    n.fault = Fault::kTooLarge;
  }
  return n;
}

std::string Quoted(std::string_view field, std::string_view text, std::string_view reason) {
  std::string m(field);
  m += ": \"";
  m += text;
  m += "\" ";
  m += reason;
  return m;
}

template <class T>
Checked<T> Refuse(std::string_view field, std::string_view text, std::string_view reason) {
  Checked<T> r;
  r.error.field = std::string(field);
  r.error.message = Quoted(field, text, reason);
  return r;
}

// "1,234.56" without the sign; |cents| below 10^13 fits int64_t.
std::string Digits(uint64_t magnitude, bool commas) {
  std::string whole = std::to_string(magnitude / 100);
  if (commas) {
    // Commas go in from the right: 123456789 cents has the whole part "1234567", split at 4 then
    // at 1, ending as "1,234,567.89".
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<size_t>(i), ",");
  }
  uint64_t cents = magnitude % 100;
  whole += '.';
  whole += static_cast<char>('0' + cents / 10);
  whole += static_cast<char>('0' + cents % 10);
  return whole;
}

uint64_t Magnitude(int64_t v) {
  // Negating in unsigned arithmetic also handles the most negative int64_t, which has no positive
  // counterpart.
  return v < 0 ? static_cast<uint64_t>(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

}  // namespace

Checked<int64_t> ParseMoneyField(std::string_view field, std::string_view text) {
  std::string_view s = Trim(text);
  if (s.empty()) return Refuse<int64_t>(field, text, "is empty");
  size_t pos = 0;
  bool negative = false;
  bool sign = false;
  bool dollar = false;
  // At most one sign and one dollar sign, in either order: "-$5", "$-5" and "+5" read. "$$5"
  // leaves a dollar before the digits and is refused.
  for (int i = 0; i < 2 && pos < s.size(); ++i) {
    if (!sign && (s[pos] == '-' || s[pos] == '+')) {
      sign = true;
      negative = s[pos] == '-';
      ++pos;
    } else if (!dollar && s[pos] == '$') {
      dollar = true;
      ++pos;
    }
  }
  Number n = ReadNumber(s, pos, 2, true, kMaxCents);
  // A missing number and trailing text are checked first, so "1,23x" is not a sum of money rather
  // than a grouping fault.
  if (n.fault == Fault::kNoDigits || n.end != s.size()) {
    return Refuse<int64_t>(field, text, "is not a sum of money");
  }
  switch (n.fault) {
    case Fault::kGrouping: return Refuse<int64_t>(field, text, "has misplaced thousands commas");
    case Fault::kPointWithoutDecimals: return Refuse<int64_t>(field, text, "has a point without decimals");
    case Fault::kTooManyDecimals: return Refuse<int64_t>(field, text, "has more than two decimals");
    case Fault::kTooLarge: return Refuse<int64_t>(field, text, "is more than 99,999,999,999.99");
    default: break;
  }
  int64_t cents = static_cast<int64_t>(n.scaled);
  return {negative ? -cents : cents, {}};
}

std::optional<int64_t> ParseMoney(std::string_view text) {
  auto [cents, err] = ParseMoneyField("money", text);
  if (!err.ok()) return std::nullopt;
  return cents;
}

Checked<int64_t> ParsePercentField(std::string_view field, std::string_view text) {
  std::string_view s = Trim(text);
  if (s.empty()) return Refuse<int64_t>(field, text, "is empty");
  size_t pos = 0;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    pos = 1;
  }
  // No thousands commas here, and the cap of 10000 is 100.00 %.
  Number n = ReadNumber(s, pos, 2, false, 10000);
  size_t end = n.end;
  while (end < s.size() && IsBlank(s[end])) ++end;
  // Blanks and one percent sign may follow the number: "12.5 %" gives 1250.
  if (end < s.size() && s[end] == '%') ++end;
  if (n.fault == Fault::kNoDigits || end != s.size()) return Refuse<int64_t>(field, text, "is not a percent");
  if (n.fault == Fault::kPointWithoutDecimals)
    return Refuse<int64_t>(field, text, "has a point without decimals");
  if (n.fault == Fault::kTooManyDecimals) return Refuse<int64_t>(field, text, "has more than two decimals");
  // A minus is accepted only on zero, so "-0" reads as 0.
  if (n.fault == Fault::kTooLarge || (negative && n.scaled != 0)) {
    return Refuse<int64_t>(field, text, "is not between 0 and 100");
  }
  return {static_cast<int64_t>(n.scaled), {}};
}

std::optional<int64_t> ParsePercent(std::string_view text) {
  auto [hundredths, err] = ParsePercentField("percent", text);
  if (!err.ok()) return std::nullopt;
  return hundredths;
}

Quantity ParseQuantity(std::string_view text) {
  Quantity q;
  size_t pos = 0;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
    negative = text[pos] == '-';
    ++pos;
  }
  bool starts = pos < text.size() &&
                (IsDigit(text[pos]) || (text[pos] == '.' && pos + 1 < text.size() && IsDigit(text[pos + 1])));
  // has_number stays false with no problem text, which the caller reports as having no number.
  if (!starts) return q;  // no leading number
  constexpr Wide kMaxScaled = static_cast<Wide>(10'000'000'000'000) * 10'000 - 1;
  Number n = ReadNumber(text, pos, 4, true, kMaxScaled);
  // The number must be followed by the end, a blank or an ASCII letter. "2.5 hrs" gives 25000 and
  // "3kg" reads, while "2/3" and "1,5" are unclear.
  bool clear_end = n.end == text.size() || IsBlank(text[n.end]) || IsAsciiLetter(text[n.end]);
  switch (n.fault) {
    case Fault::kTooManyDecimals: q.problem = "has more than four decimals"; return q;
    case Fault::kTooLarge: q.problem = "is 10,000,000,000,000 or more"; return q;
    case Fault::kNone:
      if (clear_end) break;
      [[fallthrough]];
    default: q.problem = "does not start with a clear number"; return q;
  }
  q.has_number = true;
  q.scaled = static_cast<int64_t>(negative ? -n.scaled : n.scaled);
  return q;
}

// No thousands commas, for the stored columns: -1235 gives "-12.35".
std::string Decimal(int64_t cents) { return (cents < 0 ? "-" : "") + Digits(Magnitude(cents), false); }

std::string Money(int64_t cents) { return (cents < 0 ? "-$" : "$") + Digits(Magnitude(cents), true); }

// Hundredths of a percent share the two-decimal form: 1250 gives "12.50".
std::string PercentText(int64_t hundredths) { return Decimal(hundredths); }

}  // namespace kez::pricing
