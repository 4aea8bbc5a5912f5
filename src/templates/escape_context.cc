/*
 * Implements the context machine behind escaping: ContextAfterText takes a context and some
 * template text and returns the context after a prefix of that text, together with the number of
 * bytes it read. Step sends each state to one transition function for its family (element text,
 * tag, attribute name and value, URL, script, script strings and regexps, CSS, CSS strings and
 * urls, comments). Each function returns the new context and the bytes consumed, so callers loop
 * until the text is used up. Attribute values are bounded first and, when they run past the text,
 * decoded before they are stepped. Join merges the contexts that branches end in, and Describe
 * renders a context for derived template names and messages.
 */
#include "templates/escape_context.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace kez::templates {

namespace {

using Transition = std::pair<Context, size_t>;

// ASCII only: any byte outside A to Z, including bytes of multibyte characters, is returned
// unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAlnum(char c) { return IsAlpha(c) || (c >= '0' && c <= '9'); }
// The HTML space set; vertical tab is not in it.
bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

size_t EatWhiteSpace(std::string_view s, size_t i) {
  while (i < s.size() && IsHtmlSpace(s[i])) ++i;
  return i;
}

// Cuts s to max bytes for a message and marks the cut with "...".
std::string Quoted(std::string_view s, size_t max = 32) {
  std::string out = "\"";
  out.append(s.substr(0, max));
  out.append(s.size() > max ? "...\"" : "\"");
  return out;
}

// The largest j such that s[i:j] is a tag name, and the element it names.
std::pair<size_t, Element> EatTagName(std::string_view s, size_t i) {
  if (i == s.size() || !IsAlpha(s[i])) return {i, Element::kNone};
  size_t j = i + 1;
  while (j < s.size()) {
    char x = s[j];
    if (IsAlnum(x)) {
      ++j;
    } else if ((x == ':' || x == '-') && j + 1 < s.size() && IsAlnum(s[j + 1])) {
      j += 2;
    } else {
      break;
    }
  }
  std::string name;
  for (char c : s.substr(i, j - i)) name.push_back(Lower(c));
  Element e = Element::kNone;
  // Only these four elements change how their content is read; every other name gives kNone.
  if (name == "script") e = Element::kScript;
  else if (name == "style") e = Element::kStyle;
  else if (name == "textarea") e = Element::kTextarea;
  else if (name == "title") e = Element::kTitle;
  return {j, e};
}

// The end of an attribute name at i, or npos when a quote or "<" shows the
// markup is broken.
size_t EatAttrName(std::string_view s, size_t i) {
  for (size_t j = i; j < s.size(); ++j) {
    char c = s[j];
    if (IsHtmlSpace(c) || c == '=' || c == '>') return j;
    if (c == '\'' || c == '"' || c == '<') return std::string_view::npos;
  }
  // Reaching the end of s means the name may go on in the next text.
  return s.size();
}

// Looks for the first "<" that opens a comment or a start or end tag; a "<" followed by anything
// else is text, and the search goes on after it. For "a<3<b" the first "<" is passed over and 5
// bytes are read into the tag state. A "<" or "</" at the very end cannot be judged, so it is read
// as text.
Transition TText(const Context& c, std::string_view s) {
  size_t k = 0;
  for (;;) {
    size_t i = s.find('<', k);
    if (i == std::string_view::npos || i + 1 == s.size()) return {c, s.size()};
    if (s.substr(i, 4) == "<!--") {
      Context h;
      h.state = State::kHtmlComment;
      return {h, i + 4};
    }
    ++i;
    bool end = false;
    if (s[i] == '/') {
      if (i + 1 == s.size()) return {c, s.size()};
      end = true;
      ++i;
    }
    auto [j, element] = EatTagName(s, i);
    if (j != i) {
      Context t;
      t.state = State::kTag;
      // An end tag never opens special content, so its element is cleared.
      t.element = end ? Element::kNone : element;
      return {t, j};
    }
    // Here j equals i, one past the "<" or "</", so the search resumes there.
    k = j;
  }
}

State ElementContent(Element e) {
  switch (e) {
    case Element::kScript: return State::kJs;
    case Element::kStyle: return State::kCss;
    case Element::kTextarea:
    case Element::kTitle: return State::kRcdata;
    default: return State::kText;
  }
}

// At ">" the element decides the content state; for example "<script>" reaches ">" with element
// kScript and moves into kJs.
Transition TTag(const Context& c, std::string_view s) {
  size_t i = EatWhiteSpace(s, 0);
  if (i == s.size()) return {c, s.size()};
  if (s[i] == '>') {
    Context t;
    t.state = ElementContent(c.element);
    t.element = c.element;
    return {t, i + 1};
  }
  size_t j = EatAttrName(s, i);
  if (j == std::string_view::npos) {
    return {Context::Error("bad character in attribute name: " + Quoted(s.substr(i))), s.size()};
  }
  if (i == j) {
    return {Context::Error("expected space, attr name, or end of tag, but got " + Quoted(s.substr(i))),
            s.size()};
  }
  std::string name;
  for (char ch : s.substr(i, j - i)) name.push_back(Lower(ch));
  Context t;
  t.element = c.element;
  // A script's type attribute gets its own kind so that ContextAfterText can check the script's
  // language when the value ends.
  t.attr = (c.element == Element::kScript && name == "type") ? AttrType::kScriptType : AttrTypeOf(name);
  // A name that reaches the end of s may go on in the next text, so it stays in kAttrName.
  t.state = j == s.size() ? State::kAttrName : State::kAfterName;
  return {t, j};
}

// Continues an attribute name that the previous text cut off.
Transition TAttrName(Context c, std::string_view s) {
  size_t i = EatAttrName(s, 0);
  if (i == std::string_view::npos) {
    return {Context::Error("bad character in attribute name: " + Quoted(s)), s.size()};
  }
  if (i != s.size()) c.state = State::kAfterName;
  return {c, i};
}

Transition TAfterName(Context c, std::string_view s) {
  size_t i = EatWhiteSpace(s, 0);
  if (i == s.size()) return {c, s.size()};
  if (s[i] != '=') {
    // A valueless attribute, or the end of the tag.
    c.state = State::kTag;
    return {c, i};
  }
  c.state = State::kBeforeValue;
  return {c, i + 1};
}

State AttrStartState(AttrType a) {
  switch (a) {
    case AttrType::kScript: return State::kJs;
    case AttrType::kStyle: return State::kCss;
    case AttrType::kUrl: return State::kUrl;
    default: return State::kAttr;
  }
}

Transition TBeforeValue(Context c, std::string_view s) {
  size_t i = EatWhiteSpace(s, 0);
  if (i == s.size()) return {c, s.size()};
  Delim delim = Delim::kSpaceOrTagEnd;
  // A value that starts without a quote ends at a space or ">". An opening quote is consumed, and
  // the attribute's kind picks the state; for example onclick=" enters kJs with a double-quote
  // delimiter.
  if (s[i] == '\'') {
    delim = Delim::kSingleQuote;
    ++i;
  } else if (s[i] == '"') {
    delim = Delim::kDoubleQuote;
    ++i;
  }
  c.state = AttrStartState(c.attr);
  c.delim = delim;
  return {c, i};
}

Transition THtmlComment(const Context& c, std::string_view s) {
  size_t i = s.find("-->");
  if (i == std::string_view::npos) return {c, s.size()};
  // After "-->" the context goes back to plain element text.
  return {Context(), i + 3};
}

// Where "</name" followed by a separator starts, case-insensitively, or npos.
size_t IndexTagEnd(std::string_view s, std::string_view name) {
  for (size_t i = s.find("</"); i != std::string_view::npos; i = s.find("</", i + 1)) {
    size_t at = i + 2;
    // Too short to hold the name here; keep looking at later "</".
    if (at + name.size() > s.size()) continue;
    if (!EqualsFold(s.substr(at, name.size()), name)) continue;
    size_t after = at + name.size();
    // A name at the very end of s is not matched, because the separator after it is not yet seen.
    if (after < s.size() && std::string_view("> \t\n\f/").find(s[after]) != std::string_view::npos) return i;
  }
  return std::string_view::npos;
}

std::string_view ElementName(Element e) {
  switch (e) {
    case Element::kScript: return "script";
    case Element::kStyle: return "style";
    case Element::kTextarea: return "textarea";
    case Element::kTitle: return "title";
    default: return "";
  }
}

// In special element content, reports where the matching end tag starts, so the caller reads only
// the content before it. The context there is plain text, and TText then reads the end tag itself.
Transition TSpecialTagEnd(const Context& c, std::string_view s) {
  if (c.element != Element::kNone) {
    size_t i = IndexTagEnd(s, ElementName(c.element));
    if (i != std::string_view::npos) return {Context(), i};
  }
  return {c, s.size()};
}

Transition TUrl(Context c, std::string_view s) {
  // Only tracks how far the URL has got: any "?" or "#" means query or fragment, and non-space
  // text while nothing has been seen means the part before the query. "/x?y" gives kQueryOrFrag,
  // "/x" gives kPreQuery, and spaces alone change nothing.
  if (s.find_first_of("#?") != std::string_view::npos) {
    c.url_part = UrlPart::kQueryOrFrag;
  } else if (EatWhiteSpace(s, 0) != s.size() && c.url_part == UrlPart::kNone) {
    c.url_part = UrlPart::kPreQuery;
  }
  return {c, s.size()};
}

bool IsJsIdentPart(char c) { return IsAlnum(c) || c == '_' || c == '$'; }

// Whether a "/" after the script text s starts a regular expression or a
// division, judged by the last token of s.
JsCtx NextJsCtx(std::string_view s, JsCtx preceding) {
  while (!s.empty() && (IsHtmlSpace(s.back()) || s.back() == '\v')) s.remove_suffix(1);
  // With no token in s, the judgement made before s stands.
  if (s.empty()) return preceding;
  char c = s.back();
  size_t n = s.size();
  switch (c) {
    case '+':
    case '-': {
      size_t start = n - 1;
      while (start > 0 && s[start - 1] == c) --start;
      // For example "a++" (an even run) ends a value, so "/" divides, while "a+" (an odd run) ends
      // an operator, so "/" starts a regexp.
      return ((n - start) & 1) ? JsCtx::kRegexp : JsCtx::kDivOp;
    }
    case '.':
      // A dot after a digit ends a number such as "1.", so "/" divides; any other trailing dot
      // puts "/" in regexp position.
      if (n != 1 && s[n - 2] >= '0' && s[n - 2] <= '9') return JsCtx::kDivOp;
      return JsCtx::kRegexp;
    case ',': case '<': case '>': case '=': case '*': case '%': case '&': case '|': case '^':
    case '?': case '!': case '~': case '(': case '[': case ':': case ';': case '{': case '}':
      return JsCtx::kRegexp;
    default: {
      size_t j = n;
      while (j > 0 && IsJsIdentPart(s[j - 1])) --j;
      // After these keywords an expression begins, so "return /a/" starts a regexp; after any
      // other word or a number, as in "x /2", "/" divides.
      static constexpr std::string_view kPreceders[] = {"break", "case", "continue", "delete", "do",
                                                        "else", "finally", "in", "instanceof",
                                                        "return", "throw", "try", "typeof", "void"};
      std::string_view word = s.substr(j);
      for (std::string_view k : kPreceders) {
        if (word == k) return JsCtx::kRegexp;
      }
      return JsCtx::kDivOp;
    }
  }
}

Transition TJs(Context c, std::string_view s) {
  // Reads up to the first quote, backquote or slash, and judges the js_ctx for that slash from the
  // text before it.
  size_t i = s.find_first_of("\"'`/");
  if (i == std::string_view::npos) {
    c.js_ctx = NextJsCtx(s, c.js_ctx);
    return {c, s.size()};
  }
  c.js_ctx = NextJsCtx(s.substr(0, i), c.js_ctx);
  switch (s[i]) {
    case '"': c.state = State::kJsDqStr; c.js_ctx = JsCtx::kRegexp; break;
    case '\'': c.state = State::kJsSqStr; c.js_ctx = JsCtx::kRegexp; break;
    case '`': c.state = State::kJsBqStr; c.js_ctx = JsCtx::kRegexp; break;
    default:  // '/'
      if (i + 1 < s.size() && s[i + 1] == '/') {
        c.state = State::kJsLineComment;
        ++i;
      } else if (i + 1 < s.size() && s[i + 1] == '*') {
        c.state = State::kJsBlockComment;
        ++i;
      } else if (c.js_ctx == JsCtx::kRegexp) {
        c.state = State::kJsRegexp;
      } else if (c.js_ctx == JsCtx::kDivOp) {
        // This slash is a division operator, so a "/" right after it would start a regexp.
        c.js_ctx = JsCtx::kRegexp;
      } else {
        // Any other js_ctx, such as the kUnknown that Join can produce, cannot decide between a
        // division and a regexp.
        return {Context::Error("'/' could start a division or regexp: " + Quoted(s.substr(i))), s.size()};
      }
  }
  // Consumes through the character that chose the state, and for a comment through the second byte
  // of its opener.
  return {c, i + 1};
}

Transition TJsDelimited(Context c, std::string_view s) {
  // Finds the closing delimiter that is not escaped: a backslash skips the next byte, and inside a
  // regexp "/" does not close while within [...]. After the close a "/" divides, as in 'a' / 2.
  std::string_view specials = "\\\"";
  if (c.state == State::kJsSqStr) specials = "\\'";
  if (c.state == State::kJsBqStr) specials = "\\`";
  if (c.state == State::kJsRegexp) specials = "\\/[]";
  bool in_charset = false;
  for (size_t k = 0;;) {
    size_t i = s.find_first_of(specials, k);
    if (i == std::string_view::npos) break;
    switch (s[i]) {
      case '\\':
        ++i;
        if (i == s.size()) {
          // A backslash as the last byte would escape text that this scan cannot see.
          return {Context::Error("unfinished escape sequence in JS string: " + Quoted(s)), s.size()};
        }
        break;
      case '[': in_charset = true; break;
      case ']': in_charset = false; break;
      default:  // the closing delimiter
        if (!in_charset) {
          c.state = State::kJs;
          c.js_ctx = JsCtx::kDivOp;
          return {c, i + 1};
        }
    }
    k = i + 1;
  }
  // A regexp character set may not run past the end of the text.
  if (in_charset) return {Context::Error("unfinished JS regexp charset: " + Quoted(s)), s.size()};
  return {c, s.size()};
}

Transition TBlockComment(Context c, std::string_view s) {
  size_t i = s.find("*/");
  if (i == std::string_view::npos) return {c, s.size()};
  // A block comment ends back in the language it was opened in.
  c.state = c.state == State::kJsBlockComment ? State::kJs : State::kCss;
  return {c, i + 2};
}

Transition TLineComment(Context c, std::string_view s) {
  size_t i;
  if (c.state == State::kJsLineComment) {
    i = s.find_first_of("\n\r");
    // In script two more byte sequences also end a line comment. npos is the largest size_t, so
    // the min picks the earliest end that was found.
    size_t sep = s.find("\xE2\x80\xA8");
    size_t sep2 = s.find("\xE2\x80\xA9");
    i = std::min({i, sep, sep2});
  } else {
    i = s.find_first_of("\n\f\r");
  }
  if (i == std::string_view::npos) return {c, s.size()};
  c.state = c.state == State::kJsLineComment ? State::kJs : State::kCss;
  // The line end is not part of the comment.
  return {c, i};
}

bool EndsWithCssKeyword(std::string_view s, std::string_view keyword) {
  // Matches keyword only when no name character (letter, digit, "-", "_" or a byte of 0x80 or
  // above) comes before it, so "url" in "url(" counts but "myurl(" does not.
  if (s.size() < keyword.size()) return false;
  size_t i = s.size() - keyword.size();
  if (!EqualsFold(s.substr(i), keyword)) return false;
  if (i == 0) return true;
  unsigned char before = static_cast<unsigned char>(s[i - 1]);
  return !(IsAlnum(static_cast<char>(before)) || before == '-' || before == '_' || before >= 0x80);
}

Transition TCss(Context c, std::string_view s) {
  // Stops at the first string, comment or url( opening; any other "(" and a lone "/" are passed
  // over. For "background: url( 'a.png')" the spaces after "(" are skipped and the state becomes
  // kCssSqUrl just after the quote.
  for (size_t k = 0;;) {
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
      default: c.state = State::kCssSqStr; return {c, i + 1};
    }
    k = i + 1;
  }
}

Transition TCssStr(Context c, std::string_view s) {
  // Serves CSS strings and url(...) bodies alike: in the quoted forms the matching quote ends
  // them, and in an unquoted url any CSS space or ")" does. The decoded text is passed through
  // TUrl to track the URL part, which EscapeAction also consults in CSS strings.
  std::string_view end_and_esc;
  switch (c.state) {
    case State::kCssDqStr:
    case State::kCssDqUrl: end_and_esc = "\\\""; break;
    case State::kCssSqStr:
    case State::kCssSqUrl: end_and_esc = "\\'"; break;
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
      if (i == s.size()) {
        return {Context::Error("unfinished escape sequence in CSS string: " + Quoted(s)), s.size()};
      }
    } else {
      c.state = State::kCss;
      return {c, i + 1};
    }
    // At each escape the URL part is updated from the decoded text read so far.
    c = TUrl(c, DecodeCss(s.substr(0, i + 1))).first;
    k = i + 1;
  }
}

Transition Step(const Context& c, std::string_view s) {
  // kAttr reads everything because ContextAfterText has already found where the value ends; error
  // and dead states absorb whatever is left.
  switch (c.state) {
    case State::kText: return TText(c, s);
    case State::kTag: return TTag(c, s);
    case State::kAttrName: return TAttrName(c, s);
    case State::kAfterName: return TAfterName(c, s);
    case State::kBeforeValue: return TBeforeValue(c, s);
    case State::kHtmlComment: return THtmlComment(c, s);
    case State::kRcdata: return TSpecialTagEnd(c, s);
    case State::kAttr: return {c, s.size()};
    case State::kUrl: return TUrl(c, s);
    case State::kJs: return TJs(c, s);
    case State::kJsDqStr:
    case State::kJsSqStr:
    case State::kJsBqStr:
    case State::kJsRegexp: return TJsDelimited(c, s);
    case State::kJsBlockComment:
    case State::kCssBlockComment: return TBlockComment(c, s);
    case State::kJsLineComment:
    case State::kCssLineComment: return TLineComment(c, s);
    case State::kCss: return TCss(c, s);
    case State::kCssDqStr:
    case State::kCssSqStr:
    case State::kCssDqUrl:
    case State::kCssSqUrl:
    case State::kCssUrl: return TCssStr(c, s);
    case State::kError:
    case State::kDead: return {c, s.size()};
  }
  return {c, s.size()};
}

// Decodes the character references an attribute value may hold, so that
// script and style inside attributes are read as the browser reads them.
std::string UnescapeHtml(std::string_view s) {
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"quot;", "\""}, {"amp;", "&"}, {"lt;", "<"}, {"gt;", ">"}, {"apos;", "'"}, {"nbsp;", "\xC2\xA0"}};
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out.push_back(s[i]);
      continue;
    }
    std::string_view rest = s.substr(i + 1);
    bool done = false;
    for (auto [name, text] : kNamed) {
      if (rest.substr(0, name.size()) == name) {
        out.append(text);
        i += name.size();
        done = true;
        break;
      }
    }
    // A numeric reference of 1 to 7 digits becomes its ASCII character, and anything else becomes
    // "?". For example "&#x3C;" gives "<" and consumes six bytes.
    if (!done && !rest.empty() && rest[0] == '#') {
      bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
      size_t start = hex ? 2 : 1;
      size_t end = start;
      while (end < rest.size() && (hex ? std::isxdigit(static_cast<unsigned char>(rest[end]))
                                       : std::isdigit(static_cast<unsigned char>(rest[end])))) {
        ++end;
      }
      if (end > start && end - start < 8) {
        long code = std::strtol(std::string(rest.substr(start, end - start)).c_str(), nullptr, hex ? 16 : 10);
        if (code > 0 && code < 0x80) {
          out.push_back(static_cast<char>(code));
        } else {
          out.push_back('?');  // non-ASCII never changes the context
        }
        // rest starts one byte past "&", and the loop's ++i steps over the last byte, so i lands
        // on the ";" or on the last digit.
        i += end + (end < rest.size() && rest[end] == ';' ? 1 : 0);
        done = true;
      }
    }
    // An unknown reference keeps its "&", and the bytes after it are copied one by one.
    if (!done) out.push_back('&');
  }
  return out;
}

}  // namespace

bool IsCssSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Compares with ASCII-only case folding.
bool EqualsFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string DecodeCss(std::string_view s) {
  // Up to six hex digits after a backslash give a code point, and one CSS space after them is
  // eaten; any other escaped byte stands for itself, and a trailing backslash is kept. Non-ASCII
  // results become "?". For example "\3A x" gives ":x".
  if (s.find('\\') == std::string_view::npos) return std::string(s);
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out.push_back(s[i]);
      continue;
    }
    size_t j = i + 1;
    while (j < s.size() && j < i + 7 && std::isxdigit(static_cast<unsigned char>(s[j]))) ++j;
    if (j == i + 1) {
      out.push_back(s[j]);
      i = j;
      continue;
    }
    long code = std::strtol(std::string(s.substr(i + 1, j - i - 1)).c_str(), nullptr, 16);
    out.push_back(code > 0 && code < 0x80 ? static_cast<char>(code) : '?');
    if (j < s.size() && IsCssSpace(s[j])) ++j;
    i = j - 1;
  }
  return out;
}

// Sorts a lower-cased name: data- and namespace prefixes are stripped, then the rest is matched
// against URL names, style, "on" handlers, and last any name that contains src, uri or url.
AttrType AttrTypeOf(std::string_view name) {
  // Request attributes of the page scripts' library hold URLs or script.
  if (name.substr(0, 5) == "hx-on") return AttrType::kScript;
  static constexpr std::string_view kHxUrls[] = {"hx-get", "hx-post", "hx-put", "hx-patch", "hx-delete"};
  for (std::string_view u : kHxUrls) {
    if (name == u) return AttrType::kUrl;
  }
  if (name.substr(0, 5) == "data-") {
    name.remove_prefix(5);
  } else if (size_t colon = name.find(':'); colon != std::string_view::npos) {
    if (name.substr(0, colon) == "xmlns") return AttrType::kUrl;
    name.remove_prefix(colon + 1);
  }
  static constexpr std::string_view kUrls[] = {"action", "archive", "background", "cite", "classid",
                                               "codebase", "data", "formaction", "href", "icon",
                                               "longdesc", "manifest", "poster", "profile", "src",
                                               "srcset", "usemap", "xmlns"};
  for (std::string_view u : kUrls) {
    if (name == u) return AttrType::kUrl;
  }
  if (name == "style") return AttrType::kStyle;
  // srcdoc would otherwise match the src test below; it is read as a plain attribute.
  if (name == "srcdoc") return AttrType::kNone;
  if (name.substr(0, 2) == "on") return AttrType::kScript;
  if (name.find("src") != std::string_view::npos || name.find("uri") != std::string_view::npos ||
      name.find("url") != std::string_view::npos) {
    return AttrType::kUrl;
  }
  return AttrType::kNone;
}

bool IsCommentState(State s) {
  return s == State::kHtmlComment || s == State::kJsBlockComment || s == State::kJsLineComment ||
         s == State::kCssBlockComment || s == State::kCssLineComment;
}

std::pair<Context, size_t> ContextAfterText(const Context& c, std::string_view s) {
  // Outside attribute values the text is first cut at any end tag of the current special element.
  // For script content "x</script>", Step reads "x" in kJs, and the next call returns plain text
  // with 0 bytes read at "</script>".
  if (c.delim == Delim::kNone) {
    auto [c1, i] = TSpecialTagEnd(c, s);
    if (i == 0) return {c1, 0};  // an end tag follows; everything before it is consumed
    return Step(c, s.substr(0, i));
  }
  // Inside an attribute value: find where it ends.
  std::string_view ends = c.delim == Delim::kDoubleQuote   ? "\""
                          : c.delim == Delim::kSingleQuote ? "'"
                                                           : " \t\n\f\r>";
  // The first delimiter ends the value; for an unquoted value that is any HTML space or ">".
  size_t i = s.find_first_of(ends);
  if (i == std::string_view::npos) i = s.size();
  if (c.delim == Delim::kSpaceOrTagEnd) {
    // Browsers disagree on where such a value ends.
    size_t j = s.substr(0, i).find_first_of("\"'<=`");
    if (j != std::string_view::npos) {
      return {Context::Error(Quoted(s.substr(j, 1)) + " in unquoted attr: " + Quoted(s.substr(0, i))),
              s.size()};
    }
  }
  if (i == s.size()) {
    // The value goes on: read its decoded text in the value's own context.
    Context cur = c;
    // References are decoded before stepping, so onclick="a&quot; is read as script that opens a
    // string.
    std::string decoded = UnescapeHtml(s);
    std::string_view u = decoded;
    while (!u.empty()) {
      auto [c1, n] = Step(cur, u);
      cur = c1;
      u.remove_prefix(n);
      if (cur.state == State::kError) break;
    }
    return {cur, s.size()};
  }
  // After the value the context is back in the tag with the same element; the attribute kind and
  // delimiter are dropped.
  Context after;
  after.state = State::kTag;
  after.element = c.element;
  // A script whose type is not JavaScript holds data, not code.
  if (c.state == State::kAttr && c.element == Element::kScript && c.attr == AttrType::kScriptType) {
    std::string type;
    for (char ch : s.substr(0, i)) type.push_back(Lower(ch));
    while (!type.empty() && IsHtmlSpace(type.back())) type.pop_back();
    if (size_t semi = type.find(';'); semi != std::string::npos) type.resize(semi);
    // The value is compared after lower-casing, trimming trailing space and cutting any ";"
    // parameters; "text/javascript; charset=utf-8" counts as script, and so does the empty type.
    static constexpr std::string_view kJsTypes[] = {
        "", "application/ecmascript", "application/javascript", "application/json",
        "application/ld+json", "application/x-ecmascript", "application/x-javascript", "module",
        "text/ecmascript", "text/javascript", "text/javascript1.0", "text/javascript1.1",
        "text/javascript1.2", "text/javascript1.3", "text/javascript1.4", "text/javascript1.5",
        "text/jscript", "text/livescript", "text/x-ecmascript", "text/x-javascript"};
    bool js = false;
    for (std::string_view t : kJsTypes) js = js || type == t;
    // With the element cleared, the tag's ">" leads into plain text rather than kJs.
    if (!js) after.element = Element::kNone;
  }
  // An unquoted value's terminator is left for the tag state to read.
  if (c.delim != Delim::kSpaceOrTagEnd) ++i;  // the closing quote
  return {after, i};
}

// Moves a context that sits between tag tokens to where an inserted value would land: a tag
// position becomes an attribute name, a spot before a value becomes an unquoted value of that
// attribute's kind, and a spot after a name becomes a new attribute name. Any other state is
// returned unchanged.
Context Nudge(Context c) {
  switch (c.state) {
    case State::kTag: c.state = State::kAttrName; break;
    case State::kBeforeValue:
      c.state = AttrStartState(c.attr);
      c.delim = Delim::kSpaceOrTagEnd;
      c.attr = AttrType::kNone;
      break;
    case State::kAfterName:
      c.state = State::kAttrName;
      c.attr = AttrType::kNone;
      break;
    default: break;
  }
  return c;
}

Context Join(const Context& a, const Context& b, std::string_view node_name) {
  // Tries in order: an error on either side wins, a dead branch yields the other, equal contexts
  // stay, contexts that differ only in URL part or only in js_ctx join with that field unknown,
  // and last both sides are nudged.
  if (a.state == State::kError) return a;
  if (b.state == State::kError) return b;
  if (a.state == State::kDead) return b;
  if (b.state == State::kDead) return a;
  if (a.Same(b)) return a;
  Context c = a;
  c.url_part = b.url_part;
  if (c.Same(b)) {
    c.url_part = UrlPart::kUnknown;
    return c;
  }
  c = a;
  c.js_ctx = b.js_ctx;
  if (c.Same(b)) {
    c.js_ctx = JsCtx::kUnknown;
    return c;
  }
  // <p title={{if .C}}{{.}}{{end}}: a nudged branch joins an unnudged one.
  Context na = Nudge(a), nb = Nudge(b);
  // Recurse only if nudging changed a side; otherwise the same join would repeat without end.
  if (!(na.Same(a) && nb.Same(b))) {
    Context e = Join(na, nb, node_name);
    if (e.state != State::kError) return e;
  }
  return Context::Error("{{" + std::string(node_name) + "}} branches end in different contexts: " +
                        a.Describe() + ", " + b.Describe());
}

std::string Context::Describe() const {
  // Built from tables indexed by each enum's value, so every table must follow its enum's order.
  // For example, state kAttr with a double-quote delimiter gives "attr dq".
  static constexpr std::string_view kStates[] = {
      "text", "tag", "attr name", "after attr name", "before attr value", "html comment", "rcdata",
      "attr", "url", "js", "js dq string", "js sq string", "js template literal", "js regexp",
      "js block comment", "js line comment", "css", "css dq string", "css sq string", "css dq url",
      "css sq url", "css url", "css block comment", "css line comment", "error", "dead"};
  std::string out(kStates[static_cast<size_t>(state)]);
  static constexpr std::string_view kDelims[] = {"", " dq", " sq", " unquoted"};
  out.append(kDelims[static_cast<size_t>(delim)]);
  static constexpr std::string_view kUrlParts[] = {"", " pre-query", " query", " url-unknown"};
  out.append(kUrlParts[static_cast<size_t>(url_part)]);
  if (js_ctx == JsCtx::kDivOp) out.append(" div");
  if (js_ctx == JsCtx::kUnknown) out.append(" js-unknown");
  static constexpr std::string_view kAttrs[] = {"", " script-attr", " script-type", " style-attr",
                                                " url-attr"};
  out.append(kAttrs[static_cast<size_t>(attr)]);
  if (element != Element::kNone) {
    out.append(" in ");
    out.append(ElementName(element));
  }
  return out;
}

}  // namespace kez::templates
