/*
 * Drives the escaper's state through template text and reconciles branches. ContextAfterText first
 * bounds the text, either where TSpecialTagEnd ends it in contexts outside attribute values or
 * where an attribute value ends. It then hands the bounded part to Step, which picks the
 * transition for the current state. Each call consumes a prefix and the caller repeats on the
 * rest. Join merges the states at the ends of two branches, relaxing url_part or js_ctx to unknown
 * or nudging before it gives up with an error, and Describe names states for such errors.
 */
#include "templates/escape_state.h"

#include <algorithm>

#include "core/text.h"
#include "templates/escape_transitions.h"

namespace kez::templates {
namespace {

// Every transition returns the new state and the bytes consumed. kAttr values have no inner
// structure, so they take the whole text; kError and kDead absorb the rest unchanged.
Transition Step(const EscapeState& c, std::string_view s) {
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
  // Reached only for a value outside the enum; consuming everything keeps the caller's loop
  // finite.
  return {c, s.size()};
}

}  // namespace

std::string Quoted(std::string_view s, size_t max) {
  std::string out = "\"";
  out.append(s.substr(0, max));
  // A cut is marked with an ellipsis inside the quotes: with the default max of 32, a 40-byte
  // string shows its first 32 bytes followed by ...".
  out.append(s.size() > max ? "...\"" : "\"");
  return out;
}

bool IsCommentState(State s) {
  return s == State::kHtmlComment || s == State::kJsBlockComment || s == State::kJsLineComment ||
         s == State::kCssBlockComment || s == State::kCssLineComment;
}

std::pair<EscapeState, size_t> ContextAfterText(const EscapeState& c, std::string_view s) {
  if (c.delim == Delim::kNone) {
    // TSpecialTagEnd gives how much of s belongs to the current state, and Step then reads only
    // that prefix, so no transition scans past the point it marks.
    auto [c1, i] = TSpecialTagEnd(c, s);
    if (i == 0) return {c1, 0};  // an end tag follows; everything before it is consumed
    return Step(c, s.substr(0, i));
  }
  // Inside an attribute value: find where it ends.
  std::string_view ends = c.delim == Delim::kDoubleQuote   ? "\""
                          : c.delim == Delim::kSingleQuote ? "'"
                                                           : " \t\n\f\r>";
  // Double and single quoted values end at their quote; unquoted ones end at a blank or '>'.
  size_t i = s.find_first_of(ends);
  if (i == std::string_view::npos) i = s.size();
  if (c.delim == Delim::kSpaceOrTagEnd) {
    // Browsers disagree on where such a value ends.
    size_t j = s.substr(0, i).find_first_of("\"'<=`");
    // Any of these bytes before the end of an unquoted value is an error, which consumes all of s.
    if (j != std::string_view::npos) {
      return {EscapeState::Error(Quoted(s.substr(j, 1)) + " in unquoted attr: " + Quoted(s.substr(0, i))),
              s.size()};
    }
  }
  if (i == s.size()) {
    // The value goes on: read its decoded text in the value's own context.
    EscapeState cur = c;
    // Positions in the decoded text do not match those in s, so the whole of s is reported
    // consumed once the decoded text has been read.
    std::string decoded = UnescapeHtml(s);
    std::string_view u = decoded;
    while (!u.empty()) {
      auto [c1, n] = Step(cur, u);
      cur = c1;
      u.remove_prefix(n);
      // An error state would take the rest anyway; the loop stops at once.
      if (cur.state == State::kError) break;
    }
    return {cur, s.size()};
  }
  EscapeState after;
  after.state = State::kTag;
  // Back inside the tag, still within the same element.
  after.element = c.element;
  // A script whose type is not JavaScript holds data, not code.
  if (c.state == State::kAttr && c.element == Element::kScript && c.attr == AttrType::kScriptType) {
    std::string type;
    // The type is matched case-insensitively, with trailing blanks and any parameters after ';'
    // dropped: "Module " becomes "module", and "text/javascript;charset=utf-8" becomes
    // "text/javascript".
    for (char ch : s.substr(0, i)) type.push_back(ToLowerAscii(ch));
    while (!type.empty() && IsHtmlSpace(type.back())) type.pop_back();
    if (size_t semi = type.find(';'); semi != std::string::npos) type.resize(semi);
    // The empty string is listed, so an empty type value still counts as JavaScript.
    static constexpr std::string_view kJsTypes[] = {"",
                                                    "application/ecmascript",
                                                    "application/javascript",
                                                    "application/json",
                                                    "application/ld+json",
                                                    "application/x-ecmascript",
                                                    "application/x-javascript",
                                                    "module",
                                                    "text/ecmascript",
                                                    "text/javascript",
                                                    "text/javascript1.0",
                                                    "text/javascript1.1",
                                                    "text/javascript1.2",
                                                    "text/javascript1.3",
                                                    "text/javascript1.4",
                                                    "text/javascript1.5",
                                                    "text/jscript",
                                                    "text/livescript",
                                                    "text/x-ecmascript",
                                                    "text/x-javascript"};
    bool js = false;
    for (std::string_view t : kJsTypes) js = js || type == t;
    // Any other type, such as "text/template", clears the script element from the state.
    if (!js) after.element = Element::kNone;
  }
  // A quoted value also consumes its closing quote; an unquoted value leaves its blank or '>' for
  // the tag reader.
  if (c.delim != Delim::kSpaceOrTagEnd) ++i;  // the closing quote
  return {after, i};
}

EscapeState Nudge(EscapeState c) {
  switch (c.state) {
    case State::kTag: c.state = State::kAttrName; break;
    case State::kBeforeValue:
      // AttrStartState reads attr before it is cleared, so these steps must stay in this order.
      c.state = AttrStartState(c.attr);
      // Nudged from before a value, the action writes an unquoted value, which ends at a blank or
      // '>'.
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

EscapeState Join(const EscapeState& a, const EscapeState& b, std::string_view node_name) {
  if (a.state == State::kError) return a;
  if (b.state == State::kError) return b;
  if (a.state == State::kDead) return b;
  if (b.state == State::kDead) return a;
  // Same ignores the error message; only the six context fields are compared.
  if (a.Same(b)) return a;
  EscapeState c = a;
  // If a and b differ only in url_part, the rest is kept and the URL position is marked unknown;
  // the same is then tried for js_ctx.
  c.url_part = b.url_part;
  if (c.Same(b)) {
    c.url_part = UrlPart::kUnknown;
    return c;
  }
  c = a;
  c.js_ctx = b.js_ctx;
  if (c.Same(b)) {
    // A later '/' in this context is an error in TJs, since its meaning cannot be told.
    c.js_ctx = JsCtx::kUnknown;
    return c;
  }
  // <p title={{if .C}}{{.}}{{end}}: a nudged branch joins an unnudged one.
  EscapeState na = Nudge(a), nb = Nudge(b);
  // Recursion happens only when nudging changed at least one side; a side that is already nudged,
  // like the branch that wrote the action, stays as it is.
  if (!(na.Same(a) && nb.Same(b))) {
    EscapeState e = Join(na, nb, node_name);
    if (e.state != State::kError) return e;
  }
  return EscapeState::Error("{{" + std::string(node_name) +
                            "}} branches end in different contexts: " + a.Describe() + ", " + b.Describe());
}

std::string EscapeState::Describe() const {
  static constexpr std::string_view kStates[] = {"text",
                                                 "tag",
                                                 "attr name",
                                                 "after attr name",
                                                 "before attr value",
                                                 "html comment",
                                                 "rcdata",
                                                 "attr",
                                                 "url",
                                                 "js",
                                                 "js dq string",
                                                 "js sq string",
                                                 "js template literal",
                                                 "js regexp",
                                                 "js block comment",
                                                 "js line comment",
                                                 "css",
                                                 "css dq string",
                                                 "css sq string",
                                                 "css dq url",
                                                 "css sq url",
                                                 "css url",
                                                 "css block comment",
                                                 "css line comment",
                                                 "error",
                                                 "dead"};
  // Each table is indexed by an enum's numeric value, so entries must stay in the enums' declared
  // order: 26 names for the 26 States, four delimiters, four URL parts and five attribute types.
  std::string out(kStates[static_cast<size_t>(state)]);
  static constexpr std::string_view kDelims[] = {"", " dq", " sq", " unquoted"};
  out.append(kDelims[static_cast<size_t>(delim)]);
  static constexpr std::string_view kUrlParts[] = {"", " pre-query", " query", " url-unknown"};
  out.append(kUrlParts[static_cast<size_t>(url_part)]);
  // kRegexp, the default, adds nothing.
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
