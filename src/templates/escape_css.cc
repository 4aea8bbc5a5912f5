/*
 * Tracks where a template position falls inside CSS. TCss scans plain CSS for the openers of
 * strings, comments and url(...), and TCssStr walks a string or URL body to its closing character,
 * passing decoded pieces to TUrl. Each transition returns the new state and how many bytes of s it
 * consumed, so the caller resumes at that offset. DecodeCss turns backslash escapes into the
 * characters they stand for.
 */
#include "templates/escape_transitions.h"

#include <algorithm>
#include "core/text.h"

namespace kez::templates {
namespace {

// True when s ends with keyword, ignoring case, and the byte before it cannot continue an
// identifier, so "background:URL" matches "url" but "myurl" does not.
bool EndsWithCssKeyword(std::string_view s, std::string_view keyword) {
  if (s.size() < keyword.size()) return false;
  size_t i = s.size() - keyword.size();
  if (!EqualsIgnoreCase(s.substr(i), keyword)) return false;
  if (i == 0) return true;
  unsigned char before = static_cast<unsigned char>(s[i - 1]);
  return !(IsAlnum(static_cast<char>(before)) || before == '-' || before == '_' || before >= 0x80);
}

}  // namespace

Transition TCss(EscapeState c, std::string_view s) {
  for (size_t k = 0;;) {
    // A '(' or '/' that opens nothing moves k past it and the scan goes on; a quote always
    // switches state.
    size_t i = s.find_first_of("(\"'/", k);
    if (i == std::string_view::npos) return {c, s.size()};
    switch (s[i]) {
      case '(': {
        std::string_view p = s.substr(0, i);
        while (!p.empty() && IsCssSpace(p.back())) p.remove_suffix(1);
        if (EndsWithCssKeyword(p, "url")) {
          size_t j = i + 1;
          while (j < s.size() && IsCssSpace(s[j])) ++j;
          if (j < s.size() && s[j] == '"') {
            c.state = State::kCssDqUrl;
            ++j;
          } else if (j < s.size() && s[j] == '\'') {
            c.state = State::kCssSqUrl;
            ++j;
          } else {
            c.state = State::kCssUrl;
          }
          // j covers the '(', any spaces after it, and the opening quote when there is one.
          return {c, j};
        }
        break;
      }
      case '/':
        if (i + 1 < s.size() && s[i + 1] == '/') {
          c.state = State::kCssLineComment;
          return {c, i + 2};
        }
        if (i + 1 < s.size() && s[i + 1] == '*') {
          c.state = State::kCssBlockComment;
          return {c, i + 2};
        }
        break;
      case '"': c.state = State::kCssDqStr; return {c, i + 1};
      // Only a single quote reaches here, since the other searched characters have their own
      // cases.
      default: c.state = State::kCssSqStr; return {c, i + 1};
    }
    k = i + 1;
  }
}

Transition TCssStr(EscapeState c, std::string_view s) {
  std::string_view end_and_esc;
  switch (c.state) {
    case State::kCssDqStr:
    case State::kCssDqUrl: end_and_esc = "\\\""; break;
    case State::kCssSqStr:
    case State::kCssSqUrl: end_and_esc = "\\'"; break;
    // An unquoted URL ends at CSS whitespace or ')'; quoted forms end only at their own quote.
    default: end_and_esc = "\\\t\n\f\r )"; break;  // unquoted url(...)
  }
  for (size_t k = 0;;) {
    size_t i = s.find_first_of(end_and_esc, k);
    if (i == std::string_view::npos) {
      auto [c1, n] = TUrl(c, DecodeCss(s.substr(k)));
      (void)n;
      return {c1, s.size()};
    }
    if (s[i] == '\\') {
      ++i;
      // A backslash as the last byte leaves its escape unfinished, which is an error.
      if (i == s.size()) {
        return {EscapeState::Error("unfinished escape sequence in CSS string: " + Quoted(s)), s.size()};
      }
    } else {
      // The closing quote or ')' is consumed and returns to plain CSS.
      c.state = State::kCss;
      return {c, i + 1};
    }
    c = TUrl(c, DecodeCss(s.substr(0, i + 1))).first;
    k = i + 1;
  }
}

bool IsCssSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::string DecodeCss(std::string_view s) {
  if (s.find('\\') == std::string_view::npos) return std::string(s);
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out.push_back(s[i]);
      continue;
    }
    size_t j = i + 1;
    long code = 0;
    while (j < s.size() && j < i + 7 && IsHexDigit(s[j])) code = code * 16 + HexDigitValue(s[j++]);
    // With no hex digit the next character stands for itself, so a backslash before a quote yields
    // the quote.
    if (j == i + 1) {
      out.push_back(s[j]);
      i = j;
      continue;
    }
    // Only codes 1 to 0x7F come through; zero and non-ASCII become '?'. E.g. "\41 b" gives "A",
    // skips one space, then "b".
    out.push_back(code > 0 && code < 0x80 ? static_cast<char>(code) : '?');
    if (j < s.size() && IsCssSpace(s[j])) ++j;
    i = j - 1;
  }
  return out;
}

}  // namespace kez::templates
