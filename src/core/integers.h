// Parsing of ids and numbers that arrive as text in paths, query strings and
// form fields: an optional sign and decimal digits, nothing else (leading
// zeros allowed; no blanks, other bases or separators).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kez {

// The value of `text` when it has that syntax and fits 64 bits.
std::optional<int64_t> ParseInt64(std::string_view text);

// A record id: the syntax above and within the 32-bit range of ids. A
// number outside that range could only alias another record's id once
// narrowed, so it is refused like text that does not parse.
std::optional<int32_t> ParseID(std::string_view text);

// The syntax above with any number of digits; a value beyond 64 bits is held
// at the ends of that range.
std::optional<int64_t> ParseInt64Saturating(std::string_view text);

// For limits, offsets and numeric form fields: the syntax above, with values
// beyond the 32-bit range held at its ends rather than wrapped.
std::optional<int32_t> ParseInt32Saturating(std::string_view text);

}  // namespace kez
