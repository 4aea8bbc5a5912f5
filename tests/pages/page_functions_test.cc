// The page functions: directly and as called from templates.
#include <gtest/gtest.h>

#include "pages/page_functions.h"
#include "pages/record_value.h"
#include "templates/test_data.h"

namespace kez::templates {
namespace {

TEST(PageFunctions, FormatDate) {
  // A nullable time with its Valid flag set, passed by reference, so FormatDate sees the whole
  // nullable struct and not a bare time.
  NullableTime submitted{Timestamp::FromCivil({2024, 3, 7, 14, 5, 9, 0}), true};
  struct {
    Value in;
    const char* want;
  } cases[] = {
      {Timestamp::FromCivil({2024, 3, 7, 14, 5, 9, 0}), "2024-03-07"},
      // The date where the time value is shown, not in UTC.
      {Timestamp::FromCivil({2024, 3, 6, 23, 30, 0, 0}).In(10 * 3600), "2024-03-07"},
      {"2024-03-07 14:05:09", "2024-03-07"},
      {"2024-03-07 4:05:09", "2024-03-07"},
      {"2024-03-07 14:05:09.250", "2024-03-07"},
      {"2024-02-29 00:00:00", "2024-02-29"},
      {"2023-02-29 00:00:00", "2023-02-29 00:00:00"},
      {"2024-03-07 24:00:00", "2024-03-07 24:00:00"},
      {"07/03/2024", "07/03/2024"},
      {"2024-03-07", "2024-03-07"},
      {"2024-03-07 14:05:09 extra", "2024-03-07 14:05:09 extra"},
      {42, "42"},
      {Value(), "<nil>"},
      {FieldValue(Ref(submitted)), "{2024-03-07 14:05:09 +0000 UTC true}"},
  };
  // Text is reformatted only when it is a real date-time: a non-leap February 29, hour 24, a
  // day-first date or trailing words come back unchanged, and a bare date stays the same. Any
  // other value prints as it is, so nil gives <nil> and the nullable prints with its flag.
  for (const auto& c : cases) EXPECT_EQ(FormatDate(c.in), c.want) << ToText(c.in);
}

TEST(PageFunctions, Truncate) {
  struct {
    const char* s;
    int64_t n;
    const char* want;
  } cases[] = {
      {"abcdef", 3, "abc..."},
      {"abcdef", 6, "abcdef"},
      {"abcdef", 10, "abcdef"},
      {"abcdef", 0, "..."},
      {"", 0, ""},
      {"h\xC3\xA9llo", 2, "h\xC3..."},  // bytes, not characters
  };
  // Truncate cuts at n bytes and adds ... only when something was cut, so 6 on six bytes or 0 on
  // empty text adds nothing, and a cut at 2 can fall inside a two-byte character.
  for (const auto& c : cases) {
    auto [out, err] = Truncate(c.s, c.n);
    EXPECT_TRUE(err.ok());
    EXPECT_EQ(out, c.want) << c.s << " " << c.n;
  }
  // A negative length is an error, not an empty result.
  EXPECT_FALSE(Truncate("abc", -1).error.ok());
}

TEST(PageFunctions, Currency) {
  struct {
    double amount;
    const char* want;
  } cases[] = {
      {0, "$0.00"},     {1234.5, "$1234.50"}, {-5, "$-5.00"},       {0.125, "$0.12"},
      {0.375, "$0.38"}, {2.675, "$2.67"},     {1e6, "$1000000.00"}, {-0.001, "$-0.00"},
  };
  // There are always two decimals, and the minus comes after the dollar sign. 0.125 and 0.375 are
  // exact binary halves and round to the even cent (0.12, 0.38). 2.675 is stored just below itself
  // and rounds down to 2.67. -0.001 keeps its sign as $-0.00.
  for (const auto& c : cases) EXPECT_EQ(FormatCurrency(c.amount), c.want) << c.amount;
}

TEST(PageFunctions, FromTemplatesWithEscaping) {
  // currency takes only float64, so an int is a type error. truncate's result is still
  // HTML-escaped. When truncate fails, the a written before it stays in the output.
  testing::ExpectRenders(
      {
          {"currency", "{{currency 5}} {{currency .Float}} {{.Float | currency}}", "$5.00 $2.50 $2.50"},
          {"currency of an int", "{{currency .Int}}", "", "wrong type for value; expected float64; got int"},
          {"truncate is escaped", "{{truncate .Html 3}}", "&lt;b&gt;..."},
          {"negative length", "a{{truncate .Str -1}}", "a", "error calling truncate: negative length -1"},
          {"length not integral", "{{truncate .Str 2.5}}", "", "expected integer; found 2.5"},
          {"formatDate", "{{formatDate .When}} {{formatDate .Missing}} <a title=\"{{formatDate .Html}}\">",
           "2024-03-07 &lt;nil&gt; <a title=\"&lt;b&gt;bold&lt;/b&gt;\">"},
      },
      Value::Borrowed(testing::SampleData()), TemplateSet::Escaping::kHtml, PageFunctions());
}

TEST(PageFunctions, EscapeJSStringKeepsTheTextInsideItsQuotes) {
  struct {
    std::string in, want;
  } cases[] = {
      {"", ""},
      {"abc 3+4 / `x` é", "abc 3+4 / `x` é"},
      {"'\"\\", "\\'\\\"\\\\"},
      {"</script>", "\\u003C/script\\u003E"},
      {"a&b=c", "a\\u0026b\\u003Dc"},
      {"\n\r\t", "\\n\\r\\t"},
      {std::string("\x01\x1f\x7f\0", 4), "\\u0001\\u001F\\u007F\\u0000"},
      {"a\u2028b\u2029c", "a\\u2028b\\u2029c"},
      // Only the two separators: the other characters of that block pass.
      {"a\u2027b\u202Ac", "a\u2027b\u202Ac"},
      // A lead byte cut short at the end stays as it is.
      {"a\xE2\x80", "a\xE2\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeJSString(c.in), c.want) << c.in;
}

TEST(PageFunctions, EscapingFunctionsInTheirPlaces) {
  Map data;
  data.Set("X", "O'Brien <&> \"+\"");
  data.Set("N", 12);
  // The escaper checks each value against its place. In an onclick script string the value must
  // pass escapeJSString and then escapeHTML, and escapeHTML alone is refused there. jsInt takes
  // only integers. The general escaper writes + as &#43;, while escapeHTML leaves it as +.
  testing::ExpectRenders(
      {
          {"element text", "<td>{{.X | escapeHTML}}</td>", "<td>O&#39;Brien &lt;&amp;&gt; &#34;+&#34;</td>"},
          {"the general escaper also writes +", "<td>{{.X}}</td>",
           "<td>O&#39;Brien &lt;&amp;&gt; &#34;&#43;&#34;</td>"},
          {"script string in an attribute", "<b onclick=\"f('{{.X | escapeJSString | escapeHTML}}')\">",
           "<b onclick=\"f('O\\&#39;Brien \\u003C\\u0026\\u003E \\&#34;+\\&#34;')\">"},
          {"an id in a script call", "<b onclick=\"f({{.N | jsInt}})\">", "<b onclick=\"f(12)\">"},
          {"escapeHTML in a script string", "<b onclick=\"f('{{.X | escapeHTML}}')\">", nullptr,
           "do not fit its place"},
          {"jsInt of a text", "<b onclick=\"f({{.X | jsInt}})\">", nullptr, "wrong type for value"},
      },
      Value::Borrowed(data), TemplateSet::Escaping::kHtml, PageFunctions());
}

}  // namespace
}  // namespace kez::templates
