// The escaper's state: where in an HTML page the next byte of a template's
// text lands (element text, inside a tag, an attribute value of some kind, a
// script or style element, a string or comment inside them), and how the text
// moves it on. The moves of each language are in their own file
// (escape_html.cc, escape_js.cc, escape_css.cc, escape_url.cc). Pure values and
// functions; the escaping pass (escape.h) drives them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace kez::templates {

enum class State : uint8_t {
  kText,             // element text
  kTag,              // inside a tag, before an attribute name
  kAttrName,         // inside an attribute name
  kAfterName,        // after an attribute name, before any "="
  kBeforeValue,      // after "=", before the value
  kHtmlComment,      // <!-- ... -->
  kRcdata,           // <title> and <textarea> content
  kAttr,             // an ordinary attribute value
  kUrl,              // a URL attribute value
  kJs,               // script: an expression or statement
  kJsDqStr,          // script: "..."
  kJsSqStr,          // script: '...'
  kJsBqStr,          // script: `...`
  kJsRegexp,         // script: /.../
  kJsBlockComment,   // script: /* ... */
  kJsLineComment,    // script: // ...
  kCss,              // style: a value or rule
  kCssDqStr,         // style: "..."
  kCssSqStr,         // style: '...'
  kCssDqUrl,         // style: url("...")
  kCssSqUrl,         // style: url('...')
  kCssUrl,           // style: url(...)
  kCssBlockComment,  // style: /* ... */
  kCssLineComment,   // style: // ...
  kError,            // the template cannot be escaped; see EscapeState::error
  kDead,             // after break or continue: nothing follows
};

enum class Delim : uint8_t { kNone, kDoubleQuote, kSingleQuote, kSpaceOrTagEnd };
// Where in a URL: nothing yet, before "?" or "#", after one, or not known
// because branches differ.
enum class UrlPart : uint8_t { kNone, kPreQuery, kQueryOrFrag, kUnknown };
// Whether a "/" in script starts a regular expression or divides.
enum class JsCtx : uint8_t { kRegexp, kDivOp, kUnknown };
enum class AttrType : uint8_t { kNone, kScript, kScriptType, kStyle, kUrl };
enum class Element : uint8_t { kNone, kScript, kStyle, kTextarea, kTitle };

struct EscapeState {
  State state = State::kText;
  Delim delim = Delim::kNone;
  UrlPart url_part = UrlPart::kNone;
  JsCtx js_ctx = JsCtx::kRegexp;
  AttrType attr = AttrType::kNone;
  Element element = Element::kNone;
  std::string error;  // for kError: the message

  static EscapeState Error(std::string message) {
    EscapeState c;
    c.state = State::kError;
    c.error = std::move(message);
    return c;
  }
  bool Same(const EscapeState& o) const {
    return state == o.state && delim == o.delim && url_part == o.url_part && js_ctx == o.js_ctx &&
           attr == o.attr && element == o.element;
  }
  // A short name that tells contexts apart: "text", "attr url dq", ...
  std::string Describe() const;
};

// Runs the context across the text s: returns the context where the text
// leaves off and how many bytes of s it consumed (the caller loops until all
// of s is consumed).
std::pair<EscapeState, size_t> ContextAfterText(const EscapeState& c, std::string_view s);

// An action about to write into c lands in a more precise context: in a tag
// it writes an attribute name, after "=" an unquoted value.
EscapeState Nudge(EscapeState c);

// The context after two branches that started alike, or an error naming
// node_name when they differ in a way that cannot be reconciled.
EscapeState Join(const EscapeState& a, const EscapeState& b, std::string_view node_name);

bool IsCommentState(State s);
// The kind of value an attribute of that (lower-case) name holds.
AttrType AttrTypeOf(std::string_view lower_name);

bool IsCssSpace(char c);
// Resolves CSS escapes (\41, \") to the characters they stand for.
std::string DecodeCss(std::string_view s);

}  // namespace kez::templates
