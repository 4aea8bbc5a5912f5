// UTF-8 decoding and encoding, strict in the way the standard asks: overlong
// forms, surrogates and values past U+10FFFF are not characters. Pure
// functions, safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kez {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// One decoded character and the bytes it took.
struct Rune {
  char32_t value = 0;
  size_t size = 0;  // 0 only for empty text
};

// Decodes the character at the start of `s`. A malformed or cut-short
// sequence gives {kReplacementChar, 1}, so a reader that moves on by `size`
// skips one bad byte at a time.
Rune DecodeRune(std::string_view s);

// Whether the start of `s` is a well-formed character (a U+FFFD written out
// in UTF-8 is one; a malformed byte is not).
inline bool IsValidRune(const Rune& r) { return !(r.value == kReplacementChar && r.size == 1); }

// Appends the encoding of `c`; a surrogate or a value past U+10FFFF is
// written as U+FFFD.
void AppendUtf8(char32_t c, std::string* out);

// Whether all of `s` is well-formed UTF-8.
bool IsValidUtf8(std::string_view s);
// The number of characters of well-formed `s` (what a VARCHAR's length counts).
size_t Utf8Length(std::string_view s);

}  // namespace kez
