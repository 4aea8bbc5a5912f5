// Contextual escaping: hostile values in every context (the cross-site
// scripting checklist), what the text around actions becomes, and the
// templates the escaper refuses at load time.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "templates/test_data.h"

namespace kez::templates {
namespace {

using testing::Render;

// One case: a template whose only data is .X, and the whole output it must give with no error.
struct Case {
  const char* name;
  const char* text;
  Value x;           // the value of .X
  const char* want;  // the whole output
};

// Each case gets a fresh Map holding only X, so no case sees another's data; a failure names the
// case, and a wrong output also shows the template text.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Map data;
    data.Set("X", c.x);
    // kHtml turns on contextual escaping for every case of these tables.
    auto r = Render(c.text, Value::Borrowed(data), TemplateSet::Escaping::kHtml);
    EXPECT_EQ(r.error, "") << c.name;
    EXPECT_EQ(r.out, c.want) << c.name << ": " << c.text;
  }
}

// Covers each place a value can land: element text, double-, single- and unquoted attributes, URL
// attributes and their path and query parts, script strings and values, style attributes and
// elements, textarea and title, comments and attribute names. A value that cannot be made harmless
// where it stands becomes ZgotmplZ, with # before it inside a URL; others are encoded for the
// place, so a space in an unquoted attribute becomes &#32;, a number in a script gets a space on
// each side, and the name Checked becomes checked.
TEST(Escaping, CrossSiteScriptingChecklist) {
  RunCases({
      {"element text", "<p>{{.X}}</p>", "<script>alert('x&y')</script>",
       "<p>&lt;script&gt;alert(&#39;x&amp;y&#39;)&lt;/script&gt;</p>"},
      {"double-quoted attribute", R"~(<a title="{{.X}}">)~", R"~(" onmouseover="alert(1))~",
       R"~(<a title="&#34; onmouseover=&#34;alert(1)">)~"},
      {"single-quoted attribute", "<a title='{{.X}}'>", "' onmouseover='alert(1)",
       "<a title='&#39; onmouseover=&#39;alert(1)'>"},
      {"unquoted attribute", "<a title={{.X}}>", "x onmouseover=alert(1)",
       "<a title=x&#32;onmouseover&#61;alert(1)>"},
      {"unquoted attribute, empty value", "<a title={{.X}}>", "", "<a title=ZgotmplZ>"},
      {"href with javascript:", R"~(<a href="{{.X}}">)~", "javascript:alert(1)", R"~(<a href="#ZgotmplZ">)~"},
      {"href with mixed case and blank", R"~(<a href="{{.X}}">)~", " JaVaScRiPt:alert(1)",
       R"~(<a href="#ZgotmplZ">)~"},
      {"href with data:", R"~(<a href="{{.X}}">)~", "data:text/html,<script>alert(1)</script>",
       R"~(<a href="#ZgotmplZ">)~"},
      {"unquoted href", "<a href={{.X}}>", "javascript:alert(1)", "<a href=#ZgotmplZ>"},
      {"src", R"~(<img src="{{.X}}">)~", "vbscript:msgbox(1)", R"~(<img src="#ZgotmplZ">)~"},
      {"request attribute of the page scripts", R"~(<button hx-get="{{.X}}">)~", "javascript:alert(1)",
       R"~(<button hx-get="#ZgotmplZ">)~"},
      {"safe URL is normalised", R"~(<a href="{{.X}}">)~", "http://example.com/a b\"c?d=<e>",
       R"~(<a href="http://example.com/a%20b%22c?d=%3ce%3e">)~"},
      {"query part", R"~(<a href="/search?q={{.X}}">)~", "a&b=c d#e",
       R"~(<a href="/search?q=a%26b%3dc%20d%23e">)~"},
      {"path part", R"~(<a href="/customers/{{.X}}/edit">)~", "../x y",
       R"~(<a href="/customers/../x%20y/edit">)~"},
      {"script string", R"~(<script>var s = "{{.X}}";</script>)~", "</script><script>alert(1)</script>",
       R"~(<script>var s = "\u003c\/script\u003e\u003cscript\u003ealert(1)\u003c\/script\u003e";</script>)~"},
      {"script string breaking quotes", "<script>var s = '{{.X}}';</script>", "';alert(1);'",
       R"~(<script>var s = '\u0027;alert(1);\u0027';</script>)~"},
      {"script value", "<script>var v = {{.X}};</script>", "\";alert(1);</script>",
       R"~(<script>var v = "\";alert(1);\u003c/script\u003e";</script>)~"},
      {"script number", "<script>var n = {{.X}};</script>", 42, "<script>var n =  42 ;</script>"},
      {"script list", "<script>var l = {{.X}};</script>", std::vector<Value>{"a", 1, true, Value()},
       R"~(<script>var l = ["a",1,true,null];</script>)~"},
      {"onclick value", R"~(<button onclick="f({{.X}})">)~", "'); alert(1); ('",
       R"~(<button onclick="f(&#34;&#39;); alert(1); (&#39;&#34;)">)~"},
      {"onclick string", R"~(<button onclick="f('{{.X}}')">)~", "'); alert(1); ('",
       R"~(<button onclick="f('\u0027); alert(1); (\u0027')">)~"},
      {"style attribute", R"~(<p style="color: {{.X}}">)~", "red; background: url(javascript:alert(1))",
       R"~(<p style="color: ZgotmplZ">)~"},
      {"style expression", R"~(<p style="width: {{.X}}">)~", "expression(alert(1))",
       R"~(<p style="width: ZgotmplZ">)~"},
      {"style escaped expression", R"~(<p style="width: {{.X}}">)~", "e\\78pression",
       R"~(<p style="width: ZgotmplZ">)~"},
      {"style safe value", R"~(<p style="color: {{.X}}">)~", "#ff0000", R"~(<p style="color: #ff0000">)~"},
      {"style element", "<style>p { color: {{.X}} }</style>", "red}</style><script>alert(1)</script>",
       "<style>p { color: ZgotmplZ }</style>"},
      {"style string", R"~(<style>p { font-family: "{{.X}}" }</style>)~", "\"</style>",
       R"~(<style>p { font-family: "\22\3c\2fstyle\3e " }</style>)~"},
      {"textarea", "<textarea>{{.X}}</textarea>", "</textarea><script>alert(1)</script>",
       "<textarea>&lt;/textarea&gt;&lt;script&gt;alert(1)&lt;/script&gt;</textarea>"},
      {"title", "<title>{{.X}}</title>", "</title><script>", "<title>&lt;/title&gt;&lt;script&gt;</title>"},
      {"html comment is dropped", "a<!-- {{.X}} -->b", "--><script>alert(1)</script>", "ab"},
      {"attribute name", "<input {{.X}}>", "onfocus=alert(1) autofocus", "<input ZgotmplZ>"},
      {"event attribute name", R"~(<input {{.X}}="alert(1)">)~", "onfocus",
       R"~(<input ZgotmplZ="alert(1)">)~"},
      {"harmless attribute name", "<input {{.X}}>", "Checked", "<input checked>"},
      {"function output is escaped", "<p>{{printf \"%s!\" .X}}</p>", "<b>", "<p>&lt;b&gt;!</p>"},
      {"nul byte", "<p>{{.X}}</p>", std::string("a\0b", 3),
       "<p>a\xEF\xBF\xBD"
       "b</p>"},
      {"html function is not applied twice", "<p>{{.X | html}}</p>", "<b>", "<p>&lt;b&gt;</p>"},
  });
}

// Checks what the escaper does to template text itself: comments are removed from HTML and from
// scripts, where each becomes a space, a stray < becomes &lt;, and the output of if, range and a
// called template inside an attribute is escaped for that attribute. Value() stands for .X where
// the template has no action on it.
TEST(Escaping, TextAroundActions) {
  RunCases({
      {"html comments are dropped", "<p>a<!-- secret -->b</p>", Value(), "<p>ab</p>"},
      {"script comments are dropped", "<script>var a = 1; /* c */ var b = 2; // d\n</script>", Value(),
       "<script>var a = 1;   var b = 2; \n</script>"},
      {"a stray less-than becomes a reference", "a < b {{.X}}", "c", "a &lt; b c"},
      {"doctype stays", "<!DOCTYPE html><p>{{.X}}</p>", "x", "<!DOCTYPE html><p>x</p>"},
      {"if branches in an attribute", R"~(<a class="{{if .X}}on{{else}}off{{end}}" href="/x">)~", true,
       R"~(<a class="on" href="/x">)~"},
      {"a template called in an attribute is escaped for it",
       R"~({{define "v"}}{{.}}{{end}}<a title="{{template "v" .X}}">{{template "v" .X}})~", "\"<",
       R"~(<a title="&#34;&lt;">&#34;&lt;)~"},
      {"non-script type holds data", R"~(<script type="text/template"><p>{{.X}}</p></script>)~", "<b>",
       R"~(<script type="text/template"><p>&lt;b&gt;</p></script>)~"},
      {"range in an attribute", R"~(<a class="{{range .X}}{{.}} {{end}}">)~", std::vector<Value>{"a", "\"b"},
       R"~(<a class="a &#34;b ">)~"},
  });
}

TEST(Escaping, RefusedAtLoadTime) {
  struct {
    const char* name;
    const char* text;
    const char* error;
  } cases[] = {
      {"branches end in different contexts", "{{if .C}}<a>{{else}}<a href=\"{{end}}\">",
       "{{if}} branches end in different contexts"},
      {"ambiguous URL part", R"~(<a href="{{if .C}}/x?{{else}}/y{{end}}{{.D}}">)~",
       "appears in an ambiguous context within a URL"},
      {"JS template literal", "<script>var s = `{{.X}}`;</script>", "appears in a JS template literal"},
      {"quote in unquoted attribute", "<a title=x\"y>", "in unquoted attr"},
      {"quote in attribute name", "<a b\"c=d>", "bad character in attribute name"},
      {"ends inside a tag", R"~(<a href="{{.X}})~", "ends in a non-text context"},
      {"range body changes context", R"~({{range .L}}<a href="{{.}}{{end}})~", "on range loop re-entry"},
      {"slash after a branch", "<script>{{if .C}}x = 1{{end}}/foo/</script>",
       "'/' could start a division or regexp"},
      {"predefined escaper mid-pipeline", "{{.X | html | printf \"%s\"}}",
       "predefined escaper \"html\" disallowed"},
      {"break changes context", R"~({{range .L}}<a title="{{if .}}{{break}}{{end}}">{{end}})~",
       "at range loop exit"},
  };
  // No data is passed, since each template must be refused before it runs.
  for (const auto& c : cases) {
    auto r = Render(c.text, Value(), TemplateSet::Escaping::kHtml);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
    // rfind with position 0 returns 0 only when the error begins with the prefix, so this checks a
    // prefix and not a substring.
    EXPECT_EQ(r.error.rfind("template: t:1: ", 0), 0u) << c.name << ": " << r.error;
  }
}

// Functions that escape for their place themselves: they stand in for the
// first escapers of the place, in order, and the rest still apply; a
// pipeline that ends in them where they do not fit is refused.
TEST(Escaping, FunctionsThatEscapeForTheirPlace) {
  FunctionMap functions;
  // wrap builds a function that puts its first argument between two marks: wrap("[", "]") turns
  // "a<b" into "[a<b]".
  auto wrap = [](std::string open, std::string close) {
    return [open, close](std::span<const Value> args) {
      return Result<Value>{Value(open + std::string(args[0].AsString()) + close), Error()};
    };
  };
  // Their marks show that they ran and that the escaper they stand for did not.
  functions["asHtml"] = {{ArgKind::kString}, false, wrap("[", "]")};
  // escapes names the escaper whose step this function takes over in the pipeline.
  functions["asHtml"].escapes = Escaper::kHtml;
  functions["asJsString"] = {{ArgKind::kString}, false, wrap("<", ">")};
  functions["asJsString"].escapes = Escaper::kJsString;
  // asJsValue prints .N (7) as plain 7, where the general script escaper would give " 7 ", as the
  // two cases below show.
  functions["asJsValue"] = {{ArgKind::kInt}, false, [](std::span<const Value> args) {
                              return Result<Value>{Value(std::to_string(args[0].AsInt())), Error()};
                            }};
  functions["asJsValue"].escapes = Escaper::kJsValue;
  Map data;
  data.Set("X", "a<b");
  data.Set("N", 7);
  // In onclick="f('…')" the steps are script string, then attribute: asJsString | asHtml covers
  // both, so "[<a<b>]" shows neither escaper ran, while asJsString alone still gets the attribute
  // step and gives "&lt;a&lt;b&gt;". Cases with nullptr must be refused, because a final function
  // that does not match the first step of its place, such as asHtml in a URL or asJsString after
  // asHtml, does not fit.
  testing::ExpectRenders(
      {
          {"element text", "<p>{{.X | asHtml}}</p>", "<p>[a<b]</p>"},
          {"quoted attribute", "<a title=\"{{.X | asHtml}}\">", "<a title=\"[a<b]\">"},
          {"both steps of a script string in an attribute",
           "<b onclick=\"f('{{.X | asJsString | asHtml}}')\">", "<b onclick=\"f('[<a<b>]')\">"},
          {"the attribute's step still applies", "<b onclick=\"f('{{.X | asJsString}}')\">",
           "<b onclick=\"f('&lt;a&lt;b&gt;')\">"},
          {"a script value", "<b onclick=\"f({{.N | asJsValue}})\">", "<b onclick=\"f(7)\">"},
          {"the general escaper pads a value", "<b onclick=\"f({{.N}})\">", "<b onclick=\"f( 7 )\">"},
          {"not last in the pipeline: escaped as usual", "<p>{{.X | asHtml | printf \"%s\"}}</p>",
           "<p>[a&lt;b]</p>"},
          {"a URL", "<a href=\"{{.X | asHtml}}\">", nullptr, "do not fit its place"},
          {"an unquoted attribute", "<a title={{.X | asHtml}}>", nullptr, "do not fit its place"},
          {"a script string without the attribute's function first",
           "<b onclick=\"f('{{.X | asHtml | asJsString}}')\">", nullptr, "do not fit its place"},
          {"a script string in a script element", "<script>f('{{.X | asHtml}}')</script>", nullptr,
           "do not fit its place"},
      },
      Value::Borrowed(data), TemplateSet::Escaping::kHtml, functions);
}

}  // namespace
}  // namespace kez::templates
