/*
 * Maps month numbers to English names from a fixed table.
 */
#include "core/calendar.h"

namespace kez {
namespace {

constexpr std::string_view kMonths[12] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};

}  // namespace

std::string_view MonthName(int month) {
  // A month out of range, such as 0 or 13, gives an empty view.
  return month >= 1 && month <= 12 ? kMonths[month - 1] : std::string_view();
}

// Taking three letters of an empty view is still empty, so a bad month gives "" here too; the
// views point into static literals.
std::string_view ShortMonthName(int month) { return MonthName(month).substr(0, 3); }

}  // namespace kez
