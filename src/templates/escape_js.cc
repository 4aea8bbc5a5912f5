/*
 * Moves the escaper's state through script text. TJs scans expression code up to the next quote,
 * backtick or slash and enters a string, comment or regexp state. The delimited and comment
 * readers scan to their closing sequence and hand control back to kJs or kCss. Each call consumes
 * only a prefix of its text and returns the byte count, so the caller calls again on the rest.
 * NextJsCtx judges from the last token before a slash whether it opens a regexp or divides, and
 * the verdict is carried between calls in js_ctx.
 */
#include "templates/escape_transitions.h"

#include <algorithm>
#include "core/text.h"

namespace kez::templates {
namespace {

bool IsJsIdentPart(char c) { return IsAlnum(c) || c == '_' || c == '$'; }

// Whether a "/" after the script text s starts a regular expression or a
// division, judged by the last token of s.
JsCtx NextJsCtx(std::string_view s, JsCtx preceding) {
  while (!s.empty() && (IsHtmlSpace(s.back()) || s.back() == '\v')) s.remove_suffix(1);
  // Only blanks since the last scan: the last token is still whatever ended the earlier text, so
  // its verdict is kept.
  if (s.empty()) return preceding;
  char c = s.back();
  size_t n = s.size();
  switch (c) {
    case '+':
    case '-': {
      size_t start = n - 1;
      while (start > 0 && s[start - 1] == c) --start;
      // Counts the run of the same sign. An odd run ends in an operator, so a regexp follows; an
      // even run ends in ++ or --, after which a slash divides. For "a+" the run is 1, giving
      // kRegexp; for "a++" it is 2, giving kDivOp.
      return ((n - start) & 1) ? JsCtx::kRegexp : JsCtx::kDivOp;
    }
    case '.':
      // A dot after a digit ends a number such as "1.", which a slash divides.
      if (n != 1 && s[n - 2] >= '0' && s[n - 2] <= '9') return JsCtx::kDivOp;
      return JsCtx::kRegexp;
    case ',':
    case '<':
    case '>':
    case '=':
    case '*':
    case '%':
    case '&':
    case '|':
    case '^':
    case '?':
    case '!':
    case '~':
    case '(':
    case '[':
    case ':':
    case ';':
    case '{':
    case '}': return JsCtx::kRegexp;
    default: {
      size_t j = n;
      while (j > 0 && IsJsIdentPart(s[j - 1])) --j;
      static constexpr std::string_view kPreceders[] = {
          "break", "case",       "continue", "delete", "do",  "else",   "finally",
          "in",    "instanceof", "return",   "throw",  "try", "typeof", "void"};
      // The trailing identifier or number. A slash after most words divides, but after these
      // keywords an expression starts, so it opens a regexp.
      std::string_view word = s.substr(j);
      for (std::string_view k : kPreceders) {
        if (word == k) return JsCtx::kRegexp;
      }
      return JsCtx::kDivOp;
    }
  }
}

}  // namespace

Transition TJs(EscapeState c, std::string_view s) {
  size_t i = s.find_first_of("\"'`/");
  if (i == std::string_view::npos) {
    c.js_ctx = NextJsCtx(s, c.js_ctx);
    return {c, s.size()};
  }
  // The context is judged only on the text before the special byte. For "x = a / b" the prefix "x
  // = a " ends in the word a, so the slash at index 6 divides and 7 bytes are consumed.
  c.js_ctx = NextJsCtx(s.substr(0, i), c.js_ctx);
  switch (s[i]) {
    case '"':
      c.state = State::kJsDqStr;
      c.js_ctx = JsCtx::kRegexp;
      break;
    case '\'':
      c.state = State::kJsSqStr;
      c.js_ctx = JsCtx::kRegexp;
      break;
    case '`':
      c.state = State::kJsBqStr;
      c.js_ctx = JsCtx::kRegexp;
      break;
    default:  // '/'
      if (i + 1 < s.size() && s[i + 1] == '/') {
        c.state = State::kJsLineComment;
        // Also consumes the second comment byte, since the return adds one more.
        ++i;
      } else if (i + 1 < s.size() && s[i + 1] == '*') {
        c.state = State::kJsBlockComment;
        ++i;
      } else if (c.js_ctx == JsCtx::kRegexp) {
        c.state = State::kJsRegexp;
      } else if (c.js_ctx == JsCtx::kDivOp) {
        // A division operator is itself an operator, so a slash right after it would open a
        // regexp.
        c.js_ctx = JsCtx::kRegexp;
      } else {
        // js_ctx is kUnknown only after branches with different verdicts were joined, and then
        // this slash cannot be classified.
        return {EscapeState::Error("'/' could start a division or regexp: " + Quoted(s.substr(i))), s.size()};
      }
  }
  return {c, i + 1};
}

Transition TJsDelimited(EscapeState c, std::string_view s) {
  // The bytes that matter are backslash and the closing delimiter, plus brackets in a regexp,
  // where a slash inside [...] does not close it.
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
        // Skips the escaped byte, so a delimiter after a backslash does not close the literal.
        ++i;
        if (i == s.size()) {
          return {EscapeState::Error("unfinished escape sequence in JS string: " + Quoted(s)), s.size()};
        }
        break;
      case '[': in_charset = true; break;
      case ']': in_charset = false; break;
      default:  // the closing delimiter
        if (!in_charset) {
          c.state = State::kJs;
          // A slash right after a string or regexp literal divides.
          c.js_ctx = JsCtx::kDivOp;
          return {c, i + 1};
        }
    }
    k = i + 1;
  }
  // A character class cannot stay open across calls, since in_charset starts false on each call.
  if (in_charset) return {EscapeState::Error("unfinished JS regexp charset: " + Quoted(s)), s.size()};
  return {c, s.size()};
}

Transition TBlockComment(EscapeState c, std::string_view s) {
  size_t i = s.find("*/");
  if (i == std::string_view::npos) return {c, s.size()};
  // Shared by script and style; the state it returns to depends on which kind of comment this was.
  c.state = c.state == State::kJsBlockComment ? State::kJs : State::kCss;
  return {c, i + 2};
}

Transition TLineComment(EscapeState c, std::string_view s) {
  size_t i;
  if (c.state == State::kJsLineComment) {
    i = s.find_first_of("\n\r");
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

}  // namespace kez::templates
