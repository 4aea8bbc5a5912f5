// The functions every page template may call: "formatDate", "truncate" and
// "currency", whose results are escaped like any other value where they
// land; and "escapeHTML", "escapeJSString" and "jsInt", which escape for
// their place themselves (the escaper leaves that step to them), so that the
// fragments the pages load keep the exact bytes they have always had. Pure
// and safe to call from many executions at once.
#pragma once

#include <string>
#include <string_view>

#include "core/error.h"
#include "templates/functions.h"
#include "templates/value.h"

namespace kez::templates {

// The functions under their template names.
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

// The text for the inside of a quoted script string: backslash, both quotes,
// tab and line ends as backslash escapes; <, >, & and = (which could end a
// script or an attribute early in other hands), other control characters
// and U+2028/U+2029 as \uXXXX escapes; everything else as it is.
std::string EscapeJSString(std::string_view text);

}  // namespace kez::templates
