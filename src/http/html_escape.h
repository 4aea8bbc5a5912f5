// Escaping of text for HTML that is written by hand rather than through the
// template engine (directory listings, small fragments): pure functions.
#pragma once

#include <string>
#include <string_view>

namespace kez::http {

// Text for element content or a quoted attribute value: &, <, >, " and ' as
// character references, so the text shows as typed and cannot end the
// attribute or open an element.
std::string HtmlEscape(std::string_view text);

}  // namespace kez::http
