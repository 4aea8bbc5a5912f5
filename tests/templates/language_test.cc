// The template language without escaping: each case is a template, run with
// SampleData(), and the output it must give or a part of the error it must
// fail with.
#include <gtest/gtest.h>

#include "templates/test_data.h"

namespace kez::templates {
namespace {

using testing::Render;
using testing::SampleData;

// Every case of this file's tables runs against SampleData(), with the remaining arguments of
// ExpectRenders left at their defaults.
void RunCases(const std::vector<testing::RenderCase>& cases) {
  testing::ExpectRenders(cases, Value::Borrowed(SampleData()));
}

// A trim marker needs white space after the minus: "{{- .Int -}}" removes all white space on both
// sides, giving "a42b", while "{{-3}}" is the number -3. A comment must fill the whole action.
TEST(TemplateLanguage, TextActionsTrimAndComments) {
  RunCases({
      {"plain text", "just text", "just text"},
      {"dot of a map prints it", "{{.Map}}", "map[x:1 y:2]"},
      {"field", "<{{.Str}}>", "<hello>"},
      {"trim both sides", "a  \n {{- .Int -}} \n  b", "a42b"},
      {"trim left only", "a {{- .Int}} b", "a42 b"},
      {"minus number is not a trim", "{{-3}}", "-3"},
      {"comment", "a{{/* note */}}b", "ab"},
      {"trimmed comment", "a {{- /* note */ -}} b", "ab"},
      {"comment not closed", "{{/* x }}", nullptr, "unclosed comment"},
      {"comment with text after", "{{/* x */ .X}}", nullptr, "comment ends before closing delimiter"},
      {"unclosed action", "a {{ .Str", nullptr, "unclosed action"},
  });
}

// Floats print in shortest form and switch to an exponent when large or small: 1e6 gives 1e+06 and
// 0.000012 gives 1.2e-05, but 123456.0 gives 123456 and 1.0 gives 1. Nil and a missing key both
// print <nil>; 017 and 0o17 both give 15, and the 20-digit literal is refused as an overflow.
TEST(TemplateLanguage, ValuesAndPrinting) {
  RunCases({
      {"int", "{{.Int}} {{.Neg}}", "42 -7"},
      {"float", "{{.Float}} {{1.0}} {{1e6}} {{0.000012}} {{123456.0}}", "2.5 1 1e+06 1.2e-05 123456"},
      {"bools", "{{.True}} {{.False}} {{true}}", "true false true"},
      {"nil and missing key", "{{.Nil}} {{.Missing}}", "<nil> <nil>"},
      {"list", "{{.List}}", "[a b c]"},
      {"object", "{{.Person}}", "{Ann 30 [x y]}"},
      {"time default form", "{{.When}}", "2024-03-07 14:05:09 +0000 UTC"},
      {"string literals", R"({{"a\tb"}}|{{`raw\n`}}|{{"\u00e9\x41"}})", "a\tb|raw\\n|\u00e9A"},
      {"number literals", "{{0x1F}} {{0o17}} {{017}} {{0b101}} {{1_000}} {{'a'}} {{-2}} {{+3}}",
       "31 15 15 5 1000 97 -2 3"},
      {"nested fields", "{{.Person.Name}} {{.Map.x}}", "Ann 1"},
      {"field of missing key", "{{.Missing.Name}}", nullptr, "nil pointer evaluating field Name"},
      {"unknown field of object", "{{.Person.Nme}}", nullptr, "can't evaluate field Nme in type Person"},
      {"field of a scalar", "{{.Int.X}}", nullptr, "can't evaluate field X in type int"},
      {"bad number", "{{3x}}", nullptr, "bad number syntax"},
      {"integer overflow", "{{99999999999999999999}}", nullptr, "integer overflow"},
  });
}

// := declares a variable for the rest of its block, = changes an existing one even from an inner
// block, and $ stays the data given to the template. Each stage's result becomes the last argument
// of the next: .List | len | printf "%03d" runs printf "%03d" 3, giving 003.
TEST(TemplateLanguage, VariablesAndPipelines) {
  RunCases({
      {"declare and use", "{{$x := .Str}}{{$x}}", "hello"},
      {"assign", "{{$x := 1}}{{$x = 2}}{{$x}}", "2"},
      {"dollar is the data", "{{with .Person}}{{$.Str}} {{.Name}}{{end}}", "hello Ann"},
      {"variable fields", "{{$p := .Person}}{{$p.Name}}", "Ann"},
      {"scoped to the block", "{{if true}}{{$x := 1}}{{end}}{{$x}}", nullptr, "undefined variable \"$x\""},
      {"assignment reaches outside the block", "{{$x := 1}}{{if true}}{{$x = 2}}{{end}}{{$x}}", "2"},
      {"pipeline passes last argument", "{{.Str | printf \"%s!\"}}", "hello!"},
      {"pipeline chain", "{{.List | len | printf \"%03d\"}}", "003"},
      {"parentheses", "{{printf \"%d-%s\" (len .List) (index .List 1)}}", "3-b"},
      {"field of parenthesised value", "{{(index .People 1).Name}}", "Bob"},
      {"argument to a field", "{{.Str 1}}", nullptr, "can't give argument to non-function"},
      {"pipe into a constant", "{{.Str | 3}}", nullptr, "non executable command in pipeline stage 2"},
      {"undefined function", "{{nope 1}}", nullptr, "function \"nope\" not defined"},
      {"empty action", "{{}}", nullptr, "missing value for command"},
  });
}

// Empty strings and lists, zero and nil are false, while a non-empty map, an object and a time are
// true, so the truth case prints 356. with runs its body with dot set to a true value and its else
// part otherwise.
TEST(TemplateLanguage, Conditionals) {
  RunCases({
      {"if true", "{{if .True}}yes{{end}}", "yes"},
      {"if else", "{{if .False}}yes{{else}}no{{end}}", "no"},
      {"else if chain", "{{if .False}}a{{else if .Nil}}b{{else if .Int}}c{{else}}d{{end}}", "c"},
      {"truth of values",
       "{{if .Empty}}1{{end}}{{if .EmptyList}}2{{end}}{{if .Map}}3{{end}}{{if 0}}4{{end}}{{if "
       ".Person}}5{{end}}{{if .When}}6{{end}}",
       "356"},
      {"if declares a variable", "{{if $n := len .List}}{{$n}}{{end}}", "3"},
      {"with sets dot", "{{with .Person}}{{.Name}}{{end}}", "Ann"},
      {"with else", "{{with .Empty}}x{{else}}none{{end}}", "none"},
      {"else with", "{{with .Nil}}a{{else with .Str}}{{.}}{{end}}", "hello"},
      {"else twice", "{{if .True}}a{{else}}b{{else}}c{{end}}", nullptr, "expected end; found {{else}}"},
      {"missing end", "{{if .True}}a", nullptr, "unexpected EOF"},
      {"stray end", "a{{end}}", nullptr, "unexpected {{end}}"},
  });
}

// A map is visited in key order and an integer n gives 0 to n-1; else runs when nothing is
// visited, nil included. One variable holds the element, two hold index and element. break ends
// the loop and continue skips to the next pass.
TEST(TemplateLanguage, Range) {
  RunCases({
      {"over a list", "{{range .List}}<{{.}}>{{end}}", "<a><b><c>"},
      {"index and element", "{{range $i, $e := .List}}{{$i}}={{$e}} {{end}}", "0=a 1=b 2=c "},
      {"one variable is the element", "{{range $e := .List}}{{$e}}{{end}}", "abc"},
      {"map in key order", "{{range $k, $v := .Map}}{{$k}}{{$v}}{{end}}", "x1y2"},
      {"integer", "{{range 3}}{{.}}{{end}}", "012"},
      {"else on empty", "{{range .EmptyList}}x{{else}}empty{{end}}", "empty"},
      {"else on nil", "{{range .Missing}}x{{else}}none{{end}}", "none"},
      {"objects", "{{range .People}}{{.Name}}:{{.Age}};{{end}}", "Ann:30;Bob:25;"},
      {"break", "{{range .List}}{{if eq . \"b\"}}{{break}}{{end}}{{.}}{{end}}", "a"},
      {"continue", "{{range .List}}{{if eq . \"b\"}}{{continue}}{{end}}{{.}}{{end}}", "ac"},
      {"nested ranges", "{{range .People}}{{range .Tags}}{{.}}{{end}}|{{end}}", "xy||"},
      {"break outside range", "{{break}}", nullptr, "{{break}} outside {{range}}"},
      {"over a scalar", "{{range .Str}}x{{end}}", nullptr, "range can't iterate over hello"},
      {"too many variables", "{{range $a, $b, $c := .List}}{{end}}", nullptr, "too many declarations"},
  });
}

// A called template sees nil as dot when no data is given and none of the caller's variables. The
// recursion case prints the length and calls itself on the list minus its first element: 3, 2, 1
// give "321", and the empty list stops it. A second definition of a name is refused unless its
// body is only white space, in which case the first stays.
TEST(TemplateLanguage, DefineTemplateBlock) {
  RunCases({
      {"define and call", "{{define \"x\"}}[{{.}}]{{end}}{{template \"x\" .Str}}", "[hello]"},
      {"call without data has nil dot", "{{define \"x\"}}{{.}}{{end}}{{template \"x\"}}", "<nil>"},
      {"variables do not cross templates", "{{define \"x\"}}{{$y}}{{end}}{{$y := 1}}{{template \"x\"}}",
       nullptr, "undefined variable \"$y\""},
      {"block defines and calls", "{{block \"b\" .Int}}<{{.}}>{{end}}", "<42>"},
      {"missing template", "a{{template \"nope\"}}", "a", "no such template \"nope\""},
      {"recursion",
       "{{define \"r\"}}{{if .}}{{len .}}{{template \"r\" (slice . 1)}}{{end}}{{end}}{{template \"r\" "
       ".List}}",
       "321"},
      {"runaway recursion", "{{define \"r\"}}{{template \"r\" .}}{{end}}{{template \"r\" .}}", "",
       "exceeded maximum template depth"},
      {"define inside a block", "{{if true}}{{define \"x\"}}{{end}}{{end}}", nullptr,
       "only allowed at the top level"},
      {"two non-empty definitions in a file", "{{define \"x\"}}1{{end}}{{define \"x\"}}2{{end}}", nullptr,
       "multiple definition of template \"x\""},
      {"an empty definition in a file is ignored",
       "{{define \"x\"}}1{{end}}{{define \"x\"}} {{end}}{{template \"x\"}}", "1"},
  });
}

// and gives its first false argument or else its last, or its first true one or else its last,
// evaluating no further, so index .List 10 never runs. eq is true when the first argument equals
// any later one; int against float, ordering of bools and lists are refused.
TEST(TemplateLanguage, ComparisonAndLogic) {
  RunCases({
      {"and or not", "{{and 1 0 2}} {{and 1 2}} {{or 0 \"\" 3}} {{or 0 \"\"}} {{not .Nil}}", "0 2 3  true"},
      {"and stops early", "{{and .False (index .List 10)}}", "false"},
      {"or stops early", "{{or .True (index .List 10)}}", "true"},
      {"eq several", "{{eq .Int 1 2 42}} {{eq .Str \"x\"}} {{eq .Nil nil}} {{eq .Str nil}}",
       "true false true false"},
      {"ne lt le gt ge", "{{ne 1 2}} {{lt 1 2}} {{le 2 2}} {{gt \"b\" \"a\"}} {{ge 1.5 2.5}}",
       "true true true true false"},
      {"int and float", "{{eq 1 1.5}}", nullptr, "incompatible types for comparison"},
      {"bool order", "{{lt true false}}", nullptr, "invalid type for comparison"},
      {"list equality", "{{eq .List .List}}", nullptr, "non-comparable type"},
      {"time equality", "{{eq .When .When}}", "true"},
  });
}

// Indexing a string gives a byte's number and a missing map key gives <nil>, while a list index
// past the end fails. slice .Str 1 3 gives "el". print adds a space between two operands only when
// neither is a string, giving "1 2ab3 <nil>".
TEST(TemplateLanguage, BuiltinFunctions) {
  RunCases({
      {"len", "{{len .Str}} {{len .List}} {{len .Map}}", "5 3 2"},
      {"len of int", "{{len 3}}", nullptr, "len of type int"},
      {"index", "{{index .List 2}} {{index .Map \"y\"}} {{index .Map \"z\"}} {{index .Str 0}}",
       "c 2 <nil> 104"},
      {"index out of range", "{{index .List 3}}", nullptr, "index out of range: 3"},
      {"slice", "{{slice .Str 1 3}} {{slice .List 1}} {{slice .List}}", "el [b c] [a b c]"},
      {"slice out of range", "{{slice .Str 2 9}}", nullptr, "index out of range: 9"},
      {"slice inverted", "{{slice .List 2 1}}", nullptr, "invalid slice index: 2 > 1"},
      {"print", "{{print 1 2 \"a\" \"b\" 3 .Nil}}", "1 2ab3 <nil>"},
      {"println", "{{println 1 \"a\"}}", "1 a\n"},
      {"html js urlquery", "{{html \"<a href='x'>&\"}} {{js \"it's <b>\"}} {{urlquery \"a b&c\"}}",
       "&lt;a href=&#39;x&#39;&gt;&amp; it\\'s \\u003Cb\\u003E a+b%26c"},
      {"wrong arg count", "{{len 1 2}}", nullptr, "wrong number of args for len: want 1 got 2"},
  });
}

// A wrong or missing operand does not fail the template but shows in the output, as %d of a string
// gives %!d(string=hello); only a format that is not text is an error. %*d takes the width from
// the arguments, so 4 and 7 give three spaces and 7.
TEST(TemplateLanguage, Printf) {
  RunCases({
      {"verbs",
       "{{printf \"%v|%s|%d|%5.2f|%x|%X|%o|%b|%c|%q|%t|%%|%U\" .List .Str 42 3.14159 255 255 8 5 65 .Str "
       "true 65}}",
       "[a b c]|hello|42| 3.14|ff|FF|10|101|A|\"hello\"|true|%|U+0041"},
      {"width and flags", "{{printf \"[%-4d][%04d][%+d][%6s][%-6s][%.2s]\" 7 7 7 \"ab\" \"ab\" \"abc\"}}",
       "[7   ][0007][+7][    ab][ab    ][ab]"},
      {"floats", "{{printf \"%e %g %.3g %G\" 1234.5678 0.1 1234.5678 1e-7}}",
       "1.234568e+03 0.1 1.23e+03 1E-07"},
      {"object with names", "{{printf \"%+v\" .Person}}", "{Name:Ann Age:30 Tags:[x y]}"},
      {"wrong verb", "{{printf \"%d\" .Str}}", "%!d(string=hello)"},
      {"missing operand", "{{printf \"%s %s\" \"a\"}}", "a %!s(MISSING)"},
      {"extra operand", "{{printf \"%s\" \"a\" 1}}", "a%!(EXTRA int=1)"},
      {"star width", "{{printf \"%*d\" 4 7}}", "   7"},
      {"format must be text", "{{printf 3}}", nullptr, "expected string; found 3"},
  });
}

TEST(TemplateLanguage, ParseErrorsNameSourceAndLine) {
  TemplateSet set("page");
  Error err = set.Parse("page.html", "line one\nline two\n{{if .X}}\n{{.Y | }}\n", "pages/page.html");
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.message().rfind("template: pages/page.html:4: ", 0), 0u) << err.message();
}

TEST(TemplateLanguage, ExecutionErrorsComeAfterPartialOutput) {
  TemplateSet set("page");
  ASSERT_TRUE(
      set.Parse("page.html", "<p>\nbefore {{.Person.Name}}\n  {{.Person.Salary}} after", "pages/page.html")
          .ok());
  ASSERT_TRUE(set.Finish().ok());
  std::string out;
  Error err = set.Execute(StringSink(&out), "page.html", Value::Borrowed(SampleData()));
  EXPECT_EQ(out, "<p>\nbefore Ann\n  ");
  EXPECT_EQ(err.message(),
            "template: pages/page.html:3:5: executing \"page.html\" at <.Person.Salary>: "
            "can't evaluate field Salary in type Person");
}

// Each entry gives the argument kinds, a flag and the body. Constants are converted to a float
// parameter, so twice 2 gives 4, but data must already be a float: .Int fails while .Float doubles
// to 5. An Error from a function stops output after "a" and names the function.
TEST(TemplateLanguage, RegisteredFunctionsConvertAndCheckArguments) {
  FunctionMap fns;
  fns["twice"] = {{ArgKind::kFloat}, false, [](std::span<const Value> a) {
                    return Result<Value>{Value(a[0].AsFloat() * 2), Error()};
                  }};
  fns["fail"] = {{}, false, [](std::span<const Value>) { return Result<Value>{Value(), Error("boom")}; }};
  testing::ExpectRenders(
      {
          {"constants convert", "{{twice 2}} {{twice 1.25}} {{.Float | twice}}", "4 2.5 5"},
          {"values do not", "{{twice .Int}}", "", "wrong type for value; expected float64; got int"},
          {"nil is no float", "{{twice .Nil}}", "", "invalid value; expected float64"},
          {"a text is no float", "{{twice \"x\"}}", "", "expected float64; found \"x\""},
          {"a function's error", "a{{fail}}", "a", "error calling fail: boom"},
      },
      Value::Borrowed(SampleData()), TemplateSet::Escaping::kNone, fns);
}

}  // namespace
}  // namespace kez::templates
