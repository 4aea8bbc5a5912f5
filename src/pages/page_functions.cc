/*
 * Implements the page functions declared in the header and the helpers behind them.
 * MakePageFunctions binds each template name to its argument kinds and to a lambda that unpacks
 * the Values and calls FormatDate, Truncate, FormatCurrency, HtmlEscape or EscapeJSString.
 * PageFunctions builds that map once and hands the same instance to every caller. FormatDate reads
 * stored date-time text with a small parser (Digits, Expect, DaysIn, ParseDateTime) and writes the
 * date with Date.
 */
#include "pages/page_functions.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/text.h"

namespace kez::templates {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly n digits at s[*i].
bool Digits(std::string_view s, size_t* i, size_t n, int* out) {
  // Checked before reading, so a short string fails instead of reading past its end; *i and *out
  // are written only after all n digits pass, so a failure leaves them unchanged.
  if (*i + n > s.size()) return false;
  int v = 0;
  for (size_t k = 0; k < n; ++k) {
    if (!IsDigit(s[*i + k])) return false;
    v = v * 10 + (s[*i + k] - '0');
  }
  *i += n;
  *out = v;
  return true;
}

bool Expect(std::string_view s, size_t* i, char c) {
  if (*i >= s.size() || s[*i] != c) return false;
  ++*i;
  return true;
}

// month must be 1..12 because it indexes kDays directly. Gregorian leap rule: 2024 and 2000 give
// February 29 days, while 1900 gives 28.
int DaysIn(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Reads "2006-01-02 15:04:05" as the stored dates are written: the hour may
// have one digit and the seconds a fraction. Fills the date on success.
bool ParseDateTime(std::string_view s, int* year, int* month, int* day) {
  size_t i = 0;
  int hour = 0, minute, second;
  if (!Digits(s, &i, 4, year) || !Expect(s, &i, '-') || !Digits(s, &i, 2, month) || !Expect(s, &i, '-') ||
      !Digits(s, &i, 2, day) || !Expect(s, &i, ' ')) {
    return false;
  }
  // One hour digit is required and a second one is taken if present, so both "9:05:09" and
  // "09:05:09" parse; the limit of 23 is checked at the end.
  if (!Digits(s, &i, 1, &hour)) return false;
  if (i < s.size() && IsDigit(s[i])) hour = hour * 10 + (s[i++] - '0');
  if (!Expect(s, &i, ':') || !Digits(s, &i, 2, &minute) || !Expect(s, &i, ':') ||
      !Digits(s, &i, 2, &second)) {
    return false;
  }
  // A fraction is consumed only when the separator is followed by a digit: "...:09.5" parses,
  // while a lone trailing "." stays unread and fails the end check.
  if (i + 1 < s.size() && (s[i] == '.' || s[i] == ',') && IsDigit(s[i + 1])) {
    for (++i; i < s.size() && IsDigit(s[i]); ++i) {
    }
  }
  // The month range test comes before DaysIn in the && chain, so DaysIn never sees a month outside
  // 1..12. For example, "2023-02-29 10:00:00" fails because 2023 is not a leap year.
  return i == s.size() && *month >= 1 && *month <= 12 && *day >= 1 && *day <= DaysIn(*month, *year) &&
         hour <= 23 && minute <= 59 && second <= 59;
}

// Years 0..9999 are written digit by digit into a fixed "0000-00-00", so (2024, 3, 7) gives
// "2024-03-07"; any other year goes through snprintf with the same pattern.
std::string Date(int year, int month, int day) {
  if (year < 0 || year > 9999) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    return buf;
  }
  std::string out = "0000-00-00";
  for (int i = 3; i >= 0; --i, year /= 10) out[static_cast<size_t>(i)] = static_cast<char>('0' + year % 10);
  out[5] = static_cast<char>('0' + month / 10);
  out[6] = static_cast<char>('0' + month % 10);
  out[8] = static_cast<char>('0' + day / 10);
  out[9] = static_cast<char>('0' + day % 10);
  return out;
}

FunctionMap MakePageFunctions() {
  FunctionMap m;
  m["formatDate"] = {{ArgKind::kAny}, false, [](std::span<const Value> args) {
                       return Result<Value>{Value(FormatDate(args[0])), Error()};
                     }};
  m["truncate"] = {{ArgKind::kString, ArgKind::kInt}, false, [](std::span<const Value> args) {
                     auto [text, err] = Truncate(args[0].AsString(), args[1].AsInt());
                     return Result<Value>{Value(std::move(text)), err};
                   }};
  m["currency"] = {{ArgKind::kFloat}, false, [](std::span<const Value> args) {
                     return Result<Value>{Value(FormatCurrency(args[0].AsFloat())), Error()};
                   }};
  m["escapeHTML"] = {{ArgKind::kString}, false, [](std::span<const Value> args) {
                       return Result<Value>{Value(HtmlEscape(args[0].AsString())), Error()};
                     }};
  // The escapes marker is set after the braced assignment, because that assignment replaces the
  // whole entry. The marker tells the escaper that this function escapes its own output.
  m["escapeHTML"].escapes = Escaper::kHtml;
  m["escapeJSString"] = {{ArgKind::kString}, false, [](std::span<const Value> args) {
                           return Result<Value>{Value(EscapeJSString(args[0].AsString())), Error()};
                         }};
  m["escapeJSString"].escapes = Escaper::kJsString;
  // An integer where a script expects a value, as its bare digits: the
  // general escaper would pad it with blanks.
  m["jsInt"] = {{ArgKind::kInt}, false, [](std::span<const Value> args) {
                  return Result<Value>{Value(std::to_string(args[0].AsInt())), Error()};
                }};
  m["jsInt"].escapes = Escaper::kJsValue;
  return m;
}

}  // namespace

const FunctionMap& PageFunctions() {
  // A function-local static, built on the first call (C++ makes this initialisation thread-safe)
  // and shared by every later caller.
  static const FunctionMap kFunctions = MakePageFunctions();
  return kFunctions;
}

std::string FormatDate(const Value& v) {
  if (v.kind() == Value::Kind::kTime) {
    CivilTime c = v.AsTime().Civil();
    return Date(c.year, c.month, c.day);
  }
  if (v.kind() == Value::Kind::kString) {
    int year, month, day;
    if (ParseDateTime(v.AsString(), &year, &month, &day)) return Date(year, month, day);
    return std::string(v.AsString());
  }
  return ToText(v);
}

Result<std::string> Truncate(std::string_view s, int64_t n) {
  if (n < 0) return {"", Error("negative length " + std::to_string(n))};
  // An n equal to the length returns s whole, without "...": "abcdef" with 6 stays "abcdef", and
  // with 3 becomes "abc...".
  if (static_cast<uint64_t>(n) >= s.size()) return {std::string(s), Error()};
  return {std::string(s.substr(0, static_cast<size_t>(n))) + "...", Error()};
}

std::string FormatCurrency(double amount) {
  if (std::isnan(amount)) return "$NaN";
  if (std::isinf(amount)) return amount < 0 ? "$-Inf" : "$+Inf";
  char buf[512];
  std::snprintf(buf, sizeof buf, "$%.2f", amount);
  return buf;
}

std::string EscapeJSString(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    char buf[8];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '<':
      case '>':
      case '&':
      case '=':
        std::snprintf(buf, sizeof buf, "\\u%04X", c);
        out += buf;
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          std::snprintf(buf, sizeof buf, "\\u%04X", c);
          out += buf;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8) {
          // U+2028 and U+2029 end a line inside a script string.
          out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          // UTF-8 writes U+2028 as E2 80 A8 and U+2029 as E2 80 A9. The 0xFE mask on the third
          // byte matches both, and the two continuation bytes are skipped here.
          i += 2;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

}  // namespace kez::templates
