// The small ASCII text helpers that protocols, formats and settings share:
// case-insensitive comparison and lowering, hexadecimal digits, trimming and
// the character references of HTML text.
// Only ASCII letters are folded; other bytes, UTF-8 included, are compared
// and kept as they are. Pure functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace kez {

inline constexpr char kLowerHexDigits[] = "0123456789abcdef";
inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

constexpr char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
std::string ToLowerAscii(std::string_view s);

// Equal when the texts differ only in the case of ASCII letters.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// The value of a hexadecimal digit (either case), or -1 for any other byte.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
constexpr bool IsHexDigit(char c) { return HexDigitValue(c) >= 0; }

// `s` without the bytes of `set` at its start, its end, or both ends. The
// default set is the blanks of header and form syntax: space and tab.
std::string_view TrimLeft(std::string_view s, std::string_view set = " \t");
std::string_view TrimRight(std::string_view s, std::string_view set = " \t");
std::string_view Trim(std::string_view s, std::string_view set = " \t");

// Text for element content or a quoted attribute value: &, <, >, " and ' as
// the character references &amp; &lt; &gt; &#34; &#39;, every other byte as
// it is, so the text shows as typed and cannot end the attribute or open an
// element.
std::string HtmlEscape(std::string_view text);

}  // namespace kez
