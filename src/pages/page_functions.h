// The functions every page template may call: "formatDate", "truncate" and
// "currency". Pure and safe to call from many executions at once; their
// results are escaped like any other value where they land.
#pragma once

#include <string>
#include <string_view>

#include "core/error.h"
#include "templates/functions.h"
#include "templates/value.h"

namespace kez::templates {

// The three functions under their template names.
const FunctionMap& PageFunctions();

// A time value: its date at its own offset, "2024-03-07". A text in the form
// "2024-03-07 14:05:09": its date; any other text unchanged. Anything else:
// its default text form ("<nil>" for nil).
std::string FormatDate(const Value& v);
// The first n bytes of s followed by "..." when s is longer than n; a
// negative n is an error.
Result<std::string> Truncate(std::string_view s, int64_t n);
// "$%.2f": "$1234.50", "$-5.00"; halfway cases go to the even digit of the
// stored double (0.125 gives "$0.12").
std::string FormatCurrency(double amount);

}  // namespace kez::templates
