// The CSV field encoder: quoting of the common CSV form and the apostrophe
// that keeps formula-looking text from being run by a spreadsheet.
#include "handlers/csv.h"

#include <gtest/gtest.h>

#include <string>

namespace kez::csv {
namespace {

// One encoder case: a label for the failure message, the input, its column kind and the exact
// bytes expected.
struct FieldCase {
  const char* name;
  std::string value;
  Kind kind;
  std::string want;
};

// The table shows the rules: a comma, quote, CR or LF quotes the field and doubles inner quotes; a
// leading =, +, -, @, tab or CR adds an apostrophe, inside the quotes when both apply; a number
// column leaves a plain number bare.
TEST(CsvField, EncodesEachKindOfValue) {
  const FieldCase cases[] = {
      {"plain text stays bare", "Pump house", Kind::kText, "Pump house"},
      {"empty stays empty", "", Kind::kText, ""},
      {"comma is quoted", "Smith, John", Kind::kText, "\"Smith, John\""},
      {"quotes are doubled inside quotes", "12\" flange", Kind::kText, "\"12\"\" flange\""},
      {"line feed is quoted", "line one\nline two", Kind::kText, "\"line one\nline two\""},
      {"CR LF is quoted", "a\r\nb", Kind::kText, "\"a\r\nb\""},
      {"non-ASCII passes unchanged", "Müller & Söhne – 東京", Kind::kText, "Müller & Söhne – 東京"},
      {"formula gets an apostrophe", "=SUM(A1:A9)", Kind::kText, "'=SUM(A1:A9)"},
      {"plus sign", "+61 2 9999 0000", Kind::kText, "'+61 2 9999 0000"},
      {"minus sign in text", "-5 pumps", Kind::kText, "'-5 pumps"},
      {"negative number in a text column", "-5", Kind::kText, "'-5"},
      {"at sign", "@cmd", Kind::kText, "'@cmd"},
      {"leading tab", "\tx", Kind::kText, "'\tx"},
      {"leading carriage return is also quoted", "\rx", Kind::kText, "\"'\rx\""},
      {"formula with a comma: apostrophe inside the quotes", "=HYPERLINK(\"http://x\",\"y\")", Kind::kText,
       "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"sign later in the text is harmless", "A=B+C", Kind::kText, "A=B+C"},
      {"leading blank is not a formula", " =1", Kind::kText, " =1"},
      {"negative number in a number column stays a number", "-12", Kind::kNumber, "-12"},
      {"decimal in a number column", "-3.50", Kind::kNumber, "-3.50"},
      {"whole number in a number column", "42", Kind::kNumber, "42"},
      {"formula in a number column is still neutralised", "-1+2", Kind::kNumber, "'-1+2"},
      {"lone minus in a number column", "-", Kind::kNumber, "'-"},
      {"exponent is not a plain number", "-1e5", Kind::kNumber, "'-1e5"},
  };
  for (const FieldCase& c : cases) {
    // Output starts empty for each case, so the expectation is the whole field.
    std::string out;
    AppendField(&out, c.value, c.kind);
    EXPECT_EQ(out, c.want) << c.name;
  }
}

// The scan for bytes that need quoting reads eight bytes at a time; each such
// byte must be found at every place in a word and in the tail after the last
// whole word, and bytes close to them (high bits, other controls) must not
// pass for them.
TEST(CsvField, FindsEveryQuotingByteWhereverItSits) {
  for (char special : {',', '"', '\r', '\n'}) {
    // Lengths around 8 and 16 put the byte in the first word, the last byte of a word, and the
    // tail after whole words.
    for (size_t len : {1u, 7u, 8u, 9u, 16u, 23u}) {
      for (size_t at = 0; at < len; ++at) {
        std::string value(len, 'a');
        value[at] = special;
        // The expected output is built by hand: opening quote, each byte with quotes doubled,
        // closing quote.
        std::string want = "\"";
        for (char c : value) {
          want.push_back(c);
          if (c == '"') want.push_back('"');
        }
        want.push_back('"');
        // A CR at the start also looks like a formula, so the apostrophe goes just after the
        // opening quote: "\raaaaaa" becomes "\"'\raaaaaa\"".
        if (at == 0 && special == '\r') want.insert(1, "'");  // also formula-looking
        std::string out;
        AppendField(&out, value);
        EXPECT_EQ(out, want) << "byte " << static_cast<int>(special) << " at " << at << " of " << len;
      }
    }
  }
  // None of these may be quoted or changed except the UTF-8 text with a comma; high bytes must not
  // be taken for the specials they resemble, and NUL is left as it is.
  const FieldCase near_misses[] = {
      {"bytes one off the specials",
       "x+-!#\x0b\x0c\x0e\t"
       "abc",
       Kind::kText,
       "x+-!#\x0b\x0c\x0e\t"
       "abc"},
      {"high bytes that end in a comma's low bits", "\xAC\xA2\x8D\x8A\xAC\xA2\x8D\x8A\xAC", Kind::kText,
       "\xAC\xA2\x8D\x8A\xAC\xA2\x8D\x8A\xAC"},
      {"long UTF-8 text", "Überdruckventil für Kühlwasser, Größe 2", Kind::kText,
       "\"Überdruckventil für Kühlwasser, Größe 2\""},
      {"quotes at both ends and doubled runs", "\"\"x\"\"", Kind::kText, "\"\"\"\"\"x\"\"\"\"\""},
      {"only a quote", "\"", Kind::kText, "\"\"\"\""},
      {"NUL bytes pass as they are", std::string("a\0b", 3), Kind::kText, std::string("a\0b", 3)},
  };
  for (const FieldCase& c : near_misses) {
    std::string out;
    AppendField(&out, c.value, c.kind);
    EXPECT_EQ(out, c.want) << c.name;
  }
}

TEST(CsvField, PlainNumbers) {
  // A plain number is an optional minus, digits, then optionally a dot followed by more digits.
  for (const char* yes : {"0", "-0", "17", "-17", "3.25", "-0.5"}) EXPECT_TRUE(IsPlainNumber(yes)) << yes;
  // A plus sign, exponent, spaces, hex, a bare dot at either end, two minuses or an empty string
  // all fail.
  for (const char* no : {"", "-", ".5", "5.", "1.2.3", "+5", "1e3", " 5", "5 ", "--5", "0x10"}) {
    EXPECT_FALSE(IsPlainNumber(no)) << no;
  }
}

TEST(CsvRecord, HeaderAndRecordEndWithCrLf) {
  std::string out;
  // Header names get the same quoting as values, as "Name, full" shows.
  AppendHeader(&out, {"ID", "Name, full"});
  AppendField(&out, "7", Kind::kNumber);
  // The separating comma is the caller's job; AppendField writes only the field.
  out.push_back(',');
  AppendField(&out, "=1+1");
  EndRecord(&out);
  // EndRecord adds CR LF; the formula field in a text column gets its apostrophe.
  EXPECT_EQ(out, "ID,\"Name, full\"\r\n7,'=1+1\r\n");
}

}  // namespace
}  // namespace kez::csv
