// Each escaper over any text: the result is safe where it lands (no markup in
// element text, nothing that ends an attribute, a string or a URL part, no way
// out of a script or style element), and so are the html, js and urlquery
// functions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "templates/escapers.h"
#include "templates/node.h"

namespace {

using namespace std::string_view_literals;
using kez::templates::Escaper;

bool Lacks(std::string_view s, std::string_view chars) {
  return s.find_first_of(chars) == std::string_view::npos;
}

bool OnlyOf(std::string_view s, std::string_view extra) {
  for (char c : s) {
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && extra.find(c) == std::string_view::npos) return false;
  }
  return true;
}

// No line separator U+2028 or U+2029, which end a JavaScript line.
bool NoJsSeparators(std::string_view s) {
  return s.find("\xE2\x80\xA8") == std::string_view::npos && s.find("\xE2\x80\xA9") == std::string_view::npos;
}

// Every quote in s is escaped by a backslash.
bool QuotesEscaped(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
    } else if (s[i] == '"' || s[i] == '\'') {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto escape = [in](Escaper e) {
    std::string out;
    kez::templates::ApplyEscaper(e, in, &out);
    return out;
  };
  std::string out = escape(Escaper::kHtml);
  FUZZ_CHECK(Lacks(out, "<>\"'\0"sv), "element text and quoted attributes");
  out = escape(Escaper::kAttrNoSpace);
  FUZZ_CHECK(!out.empty() && Lacks(out, "<>\"'`= \t\n\v\f\r\0"sv), "unquoted attribute values");
  out = escape(Escaper::kAttrName);
  FUZZ_CHECK(!out.empty() && OnlyOf(out, ""), "attribute names");
  FUZZ_CHECK(escape(Escaper::kComment).empty(), "nothing inside comments");
  out = escape(Escaper::kUrlFilter);
  FUZZ_CHECK(out == in || out == "#ZgotmplZ", "URLs pass whole or not at all");
  out = escape(Escaper::kUrlNormalize);
  FUZZ_CHECK(OnlyOf(out, "-._~%!#$&*+,/:;=?@[]"), "normalized URLs");
  out = escape(Escaper::kUrlEscape);
  FUZZ_CHECK(OnlyOf(out, "-._~%"), "URL parts");
  out = escape(Escaper::kJsValue);
  FUZZ_CHECK(Lacks(out, "<>&\n\r"sv) && NoJsSeparators(out), "JS values");
  out = escape(Escaper::kJsString);
  FUZZ_CHECK(Lacks(out, "\"'`<>&\n\r\0"sv) && NoJsSeparators(out), "JS strings");
  out = escape(Escaper::kJsRegexp);
  FUZZ_CHECK(!out.empty() && Lacks(out, "\"'<>&\n\r\0"sv) && NoJsSeparators(out), "JS regular expressions");
  out = escape(Escaper::kCssValue);
  FUZZ_CHECK(Lacks(out, "\"'()/;@[\\]`{}<>\0"sv), "CSS values");
  out = escape(Escaper::kCssString);
  FUZZ_CHECK(Lacks(out, "\"'&<>(){};\n\r\0"sv), "CSS strings");

  out.clear();
  kez::templates::AppendHtmlBuiltin(in, &out);
  FUZZ_CHECK(Lacks(out, "<>\"'\0"sv), "the html function");
  out.clear();
  kez::templates::AppendJsBuiltin(in, &out);
  FUZZ_CHECK(Lacks(out, "<>&=\n\r\0"sv) && QuotesEscaped(out), "the js function");
  out.clear();
  kez::templates::AppendQueryEscaped(in, &out);
  FUZZ_CHECK(OnlyOf(out, "-_.~+%"), "the urlquery function");
  return 0;
}
