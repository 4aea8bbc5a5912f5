// Path texts of request targets: percent-decoding, lexical cleaning and
// re-encoding a path for a Location header.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kez::http {

// Decodes %XX escapes ('+' stays '+'); nullopt for a malformed escape.
std::optional<std::string> PercentDecode(std::string_view text);

// The shortest path equivalent to `path`: repeated slashes collapsed, "." and
// ".." segments resolved lexically (".." never climbs above "/"). The result
// starts with "/" and keeps a trailing "/" when `path` had one.
std::string CleanPath(std::string_view path);

// Escapes a decoded path so that it can be sent back in a Location header:
// anything outside the unreserved characters, "/" and a few sub-delimiters
// becomes %XX, so control characters can never reach a header.
std::string EscapePath(std::string_view path);

}  // namespace kez::http
