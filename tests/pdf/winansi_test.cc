// The conversion of UTF-8 to the encoding of the standard PDF fonts.
#include "pdf/winansi.h"

#include <gtest/gtest.h>

#include <string>

namespace kez::pdf {
namespace {

TEST(PdfWinAnsi, ConvertsWhatHelveticaCanShowAndMarksTheRest) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string want;
  };
  // Each case maps UTF-8 text to the single-byte string the standard fonts are given. Characters
  // the encoding has become one byte each, and characters it lacks become ?. Tab, line feed and
  // NUL become blanks. A broken sequence gives one ? per bad byte, so the three-byte surrogate
  // gives three.
  const Case cases[] = {
      {"ascii unchanged", "Q100 $12.50 (x)", "Q100 $12.50 (x)"},
      {"latin-1 letters", "M\u00fcller Stra\u00dfe \u00a0\u00ff",
       "M\xfcller Stra\xdf"
       "e \xa0\xff"},
      {"windows-1252 extras", "\u2014 \u20ac \u201cq\u201d \u2122 \u0160", "\x97 \x80 \x93q\x94 \x99 \x8a"},
      {"outside the encoding", "\u4e2d \U0001F600 \u0080", "? ? ?"},
      {"controls become blanks", std::string("a\tb\nc\0d", 7), "a b c d"},
      {"truncated sequence", "ab\xc3", "ab?"},
      {"stray and invalid bytes", "\x80\xff", "??"},
      {"overlong form", "\xc0\xaf", "??"},
      {"surrogate", "\xed\xa0\x80", "???"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToWinAnsi(c.utf8), c.want) << c.name;
}

}  // namespace
}  // namespace kez::pdf
