/*
 * Turns stored record values into the texts the printouts show: a price read from the start of a
 * text column, dates in words, and quote and purchase-order numbers and file names. ParsePrice
 * measures the number with NumberLength and converts only that prefix with std::from_chars. The
 * three date functions share DayMonthYear, and WeekdayDate puts a weekday from Weekday in front of
 * it. TableRows runs ParsePrice over each stored line item's two gross prices. No function keeps
 * state between calls.
 */
#include "printouts/layout_text.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "core/calendar.h"
#include "core/text.h"

namespace kez::pdf {
namespace {

// Indexed directly by Weekday's result, so entry 0 must stay Sunday.
constexpr const char* kWeekdays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};

size_t SkipDigits(std::string_view text, size_t at) {
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

// Length of the longest prefix of text shaped like a decimal number.
size_t NumberLength(std::string_view text) {
  size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const size_t int_start = at;
  at = SkipDigits(text, at);
  bool digits = at > int_start;
  // A point followed by a digit counts even with no integer digits, so "-.5" measures 3 and ".5"
  // measures 2.
  if (at + 1 < text.size() && text[at] == '.' && std::isdigit(static_cast<unsigned char>(text[at + 1]))) {
    at = SkipDigits(text, at + 1);
    digits = true;
  } else if (digits && at < text.size() && text[at] == '.') {
    ++at;  // "5." is five
  }
  // A lone sign or point, as in "-", "." or "+.", has no digits, so the length is 0 and ParsePrice
  // returns 0.
  if (!digits) return 0;
  // The exponent is taken only when digits follow it: "2e" and "2e+" measure 1, while "2.5e3 EA"
  // measures 5 and reads as 2500.
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    size_t exp = at + 1;
    if (exp < text.size() && (text[exp] == '+' || text[exp] == '-')) ++exp;
    const size_t exp_end = SkipDigits(text, exp);
    if (exp_end > exp) at = exp_end;
  }
  return at;
}

// 0 is Sunday; the date is proleptic Gregorian.
int Weekday(int year, int month, int day) {
  static constexpr int kMonthOffset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February are counted in the previous year, so a leap day lands at the end of the
  // counted year.
  if (month < 3) --year;
  // For 7 March 2024 this is 2024 + 506 - 20 + 5 + 2 + 7 = 2524, and 2524 % 7 is 4, a Thursday.
  const int days = year + year / 4 - year / 100 + year / 400 + kMonthOffset[month - 1] + day;
  // The % operator can return a negative remainder when days is negative; adding 7 and taking %
  // again keeps the result in 0..6.
  return ((days % 7) + 7) % 7;
}

std::string DayMonthYear(const CivilTime& c, int month_letters) {
  char year[16];
  // Pads the year to at least four digits; the day is not padded, which gives "7 Mar 2024".
  std::snprintf(year, sizeof year, "%04d", c.year);
  // substr clamps its count to the name's length, so LongDate's 99 takes the whole month name and
  // ShortDate's 3 only its first three letters.
  return std::to_string(c.day) + " " + std::string(MonthName(c.month).substr(0, month_letters)) + " " + year;
}

}  // namespace

double ParsePrice(std::string_view text) {
  text = TrimLeft(text);
  std::string_view number = text.substr(0, NumberLength(text));
  // from_chars takes no plus sign; it also ignores the locale.
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  double value = 0;
  // The value is kept only when from_chars succeeds and consumes the whole measured prefix; an
  // out-of-range number reports an error and yields 0.
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  return ec == std::errc() && end == number.data() + number.size() ? value : 0;
}

std::string ShortDate(const Timestamp& time) { return DayMonthYear(time.Civil(), 3); }

std::string LongDate(const Timestamp& time) { return DayMonthYear(time.Civil(), 99); }

std::string WeekdayDate(const Timestamp& time) {
  const CivilTime c = time.Civil();
  return std::string(kWeekdays[Weekday(c.year, c.month, c.day)]) + ", " + LongDate(time);
}

std::string QuoteNumber(const Document& document) {
  // A revision of zero or below means an unrevised quote, so the bare reference is used.
  if (document.revision <= 0) return document.kez_reference;
  return document.kez_reference + "." + std::to_string(document.revision);
}

std::string QuoteFileName(const Document& document) {
  if (document.revision <= 0) return QuoteNumber(document) + ".pdf";
  // A revised quote's name shows the revision twice: reference Q1234 at revision 2 gives
  // "Q1234.2_2.pdf".
  return QuoteNumber(document) + "_" + std::to_string(document.revision) + ".pdf";
}

std::string PurchaseOrderFileName(const PurchaseOrder& order, const Document& document) {
  // The name comes from the order's title; the document supplies only the revision, so revision 1
  // of PO5678 gives "PO5678-Rev1.pdf".
  if (document.revision <= 0) return order.title + ".pdf";
  return order.title + "-Rev" + std::to_string(document.revision) + ".pdf";
}

std::vector<TableRow> TableRows(const std::vector<GetLineItemsTableRow>& items) {
  std::vector<TableRow> rows;
  rows.reserve(items.size());
  for (const GetLineItemsTableRow& item : items) {
    rows.push_back({
        .item_number = item.item_number,
        .quantity = item.quantity,
        .title = item.title,
        .unit_price = item.gross_unit_price.Valid ? ParsePrice(item.gross_unit_price.String) : 0,
        .total_price = item.gross_price.Valid ? ParsePrice(item.gross_price.String) : 0,
    });
  }
  return rows;
}

}  // namespace kez::pdf
