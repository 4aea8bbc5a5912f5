// The moves of the escaper's state through text, one function per state or
// group of states, and the small readers they share. Internal to the escaper:
// escape_state.cc dispatches on the state to these.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "templates/escape_state.h"

namespace kez::templates {

// The state where the text leaves off and how many bytes it consumed.
using Transition = std::pair<EscapeState, size_t>;

inline bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsAlnum(char c) { return IsAlpha(c) || (c >= '0' && c <= '9'); }
inline bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

inline size_t EatWhiteSpace(std::string_view s, size_t i) {
  while (i < s.size() && IsHtmlSpace(s[i])) ++i;
  return i;
}

// s in double quotes for messages, cut after max bytes.
std::string Quoted(std::string_view s, size_t max = 32);

// HTML: element text, tags, attributes, comments and raw-text elements (escape_html.cc).
Transition TText(const EscapeState& c, std::string_view s);
Transition TTag(const EscapeState& c, std::string_view s);
Transition TAttrName(EscapeState c, std::string_view s);
Transition TAfterName(EscapeState c, std::string_view s);
Transition TBeforeValue(EscapeState c, std::string_view s);
Transition THtmlComment(const EscapeState& c, std::string_view s);
Transition TSpecialTagEnd(const EscapeState& c, std::string_view s);
State AttrStartState(AttrType a);
std::string_view ElementName(Element e);
// Decodes the character references an attribute value may hold, so that
// script and style inside attributes are read as the browser reads them.
std::string UnescapeHtml(std::string_view s);

// URLs in attribute values and style (escape_url.cc).
Transition TUrl(EscapeState c, std::string_view s);

// Script, and the comments that script and style share (escape_js.cc).
Transition TJs(EscapeState c, std::string_view s);
Transition TJsDelimited(EscapeState c, std::string_view s);
Transition TBlockComment(EscapeState c, std::string_view s);
Transition TLineComment(EscapeState c, std::string_view s);

// Style (escape_css.cc).
Transition TCss(EscapeState c, std::string_view s);
Transition TCssStr(EscapeState c, std::string_view s);

}  // namespace kez::templates
