// The shared ASCII helpers: folding touches ASCII letters only, hex digits
// of both cases, trimming with the default and a given set.
#include "core/text.h"

#include <gtest/gtest.h>

#include <string>

namespace kez {
namespace {

TEST(TextTest, EqualsIgnoreCaseFoldsAsciiLettersOnly) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  const Case cases[] = {
      {"Content-Type", "content-type", true},
      {"", "", true},
      {"abc", "abcd", false},
      {"[", "{", false},                // 0x5B and 0x7B differ by the case bit but are not letters
      {"@", "`", false},                // likewise 0x40 and 0x60
      {"\xc3\x84", "\xc3\xa4", false},  // Ä and ä: UTF-8 is compared as it is
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsIgnoreCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(EqualsIgnoreCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
  EXPECT_EQ(ToLowerAscii("MiXeD-42 \xc3\x84"), "mixed-42 \xc3\x84");
}

TEST(TextTest, HexDigitValues) {
  const std::pair<char, int> cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'F', 15}, {'g', -1}, {'G', -1},
                                        {'/', -1}, {':', -1}, {'@', -1}, {'`', -1}, {'\0', -1}};
  for (auto [c, want] : cases) {
    EXPECT_EQ(HexDigitValue(c), want) << c;
    EXPECT_EQ(IsHexDigit(c), want >= 0) << c;
  }
  for (int v = 0; v < 16; ++v) {
    EXPECT_EQ(HexDigitValue(kLowerHexDigits[v]), v);
    EXPECT_EQ(HexDigitValue(kUpperHexDigits[v]), v);
  }
}

TEST(TextTest, TrimTakesBlanksOrTheGivenSet) {
  EXPECT_EQ(Trim(" \t a b \t "), "a b");
  EXPECT_EQ(Trim(" \t "), "");
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(Trim("\na\n"), "\na\n");  // line breaks are not blanks by default
  EXPECT_EQ(TrimLeft("  x  "), "x  ");
  EXPECT_EQ(TrimRight("  x  "), "  x");
  EXPECT_EQ(TrimRight("value \r", " \t\r"), "value");
  EXPECT_EQ(Trim("--x--", "-"), "x");
}

TEST(TextTest, HtmlEscapeWritesTheFiveSpecialsAsReferences) {
  struct {
    std::string in, want;
  } cases[] = {
      {"", ""},
      {"plain 3+4=7 / `x`", "plain 3+4=7 / `x`"},
      {"<a href='x'>&amp;\"</a>", "&lt;a href=&#39;x&#39;&gt;&amp;amp;&#34;&lt;/a&gt;"},
      {"Zürich \u2028 \\", "Zürich \u2028 \\"},
      {std::string("a\0b\x7f", 4), std::string("a\0b\x7f", 4)},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlEscape(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace kez
