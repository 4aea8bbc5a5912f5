// UTF-8 decoding is strict (one bad byte at a time becomes U+FFFD) and
// encoding writes U+FFFD for what is not a character.
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace kez {
namespace {

TEST(Utf8Test, DecodesOneCharacterOrOneBadByte) {
  struct Case {
    const char* name;
    std::string text;
    char32_t value;
    size_t size;
  };
  // Each malformed case consumes exactly one byte, so decoding can resume at the next byte;
  // overlong forms, surrogates and values past U+10FFFF all count as malformed.
  const Case cases[] = {
      {"empty", "", 0, 0},
      {"ascii", "A rest", 'A', 1},
      {"two bytes", "\xc3\xa9", 0xE9, 2},
      {"three bytes", "\xe2\x82\xac", 0x20AC, 3},
      {"four bytes", "\xf0\x9f\x98\x80", 0x1F600, 4},
      {"replacement char written out", "\xef\xbf\xbd", 0xFFFD, 3},
      {"stray continuation", "\x80", kReplacementChar, 1},
      {"overlong slash", "\xc0\xaf", kReplacementChar, 1},
      {"overlong three", "\xe0\x80\xaf", kReplacementChar, 1},
      {"surrogate", "\xed\xa0\x80", kReplacementChar, 1},
      {"past U+10FFFF", "\xf4\x90\x80\x80", kReplacementChar, 1},
      {"cut short", "\xe2\x82", kReplacementChar, 1},
      {"bad continuation", "\xc3(", kReplacementChar, 1},
  };
  for (const Case& c : cases) {
    Rune r = DecodeRune(c.text);
    EXPECT_EQ(r.value, c.value) << c.name;
    EXPECT_EQ(r.size, c.size) << c.name;
  }
  // A real U+FFFD in the text and a bad byte decode to the same value, and IsValidRune tells them
  // apart.
  EXPECT_TRUE(IsValidRune(DecodeRune("\xef\xbf\xbd")));
  EXPECT_FALSE(IsValidRune(DecodeRune("\xff")));
}

TEST(Utf8Test, EncodesWhatDecodesBack) {
  // Each pair straddles a change in encoded length: 0x7F/0x80, 0x7FF/0x800 and 0xFFFF/0x10000,
  // ending at the last code point 0x10FFFF.
  for (char32_t c : {char32_t{0}, char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800},
                     char32_t{0xFFFF}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
    std::string out;
    AppendUtf8(c, &out);
    Rune r = DecodeRune(out);
    EXPECT_EQ(r.value, c);
    // The decoder must consume the whole encoding, not just its first bytes.
    EXPECT_EQ(r.size, out.size());
  }
  // Surrogate halves and values above U+10FFFF are written as the three-byte U+FFFD.
  for (char32_t bad : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
    std::string out;
    AppendUtf8(bad, &out);
    EXPECT_EQ(out, "\xef\xbf\xbd");
  }
}

}  // namespace
}  // namespace kez
