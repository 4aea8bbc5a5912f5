// Formatting of values the way print and printf do it in templates: operands
// joined with blanks where neither is a text, and printf's verbs (%v %s %q %d
// %x %X %o %b %c %U %t %e %E %f %F %g %G %%) with flags, width and
// precision. A verb that does not fit its operand, a missing operand or an
// extra one is written into the output ("%!d(string=abc)") rather than
// failing, so a formatting slip shows in the page. Pure functions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "templates/value.h"

namespace kez::templates {

void Sprint(std::span<const Value> args, std::string* out);
void Sprintln(std::span<const Value> args, std::string* out);
void Sprintf(std::string_view format, std::span<const Value> args, std::string* out);

// A text in double quotes with Go-style escapes: "a\"b\n".
void AppendQuoted(std::string_view s, std::string* out);

}  // namespace kez::templates
