// Names of months for dates shown to people, in English as the office uses
// them everywhere (pages, fragments, PDFs).
#pragma once

#include <string_view>

namespace kez {

// "January" .. "December" for months 1 to 12.
std::string_view MonthName(int month);
// The first three letters: "Jan" .. "Dec".
std::string_view ShortMonthName(int month);

}  // namespace kez
