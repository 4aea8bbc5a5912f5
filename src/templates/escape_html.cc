/*
 * Drives the HTML side of a template context scanner: each T* function takes the current
 * EscapeState and the remaining text and returns the next state with the number of bytes it
 * consumed. TText finds tags and comments, TTag reads attribute names, and TAttrName, TAfterName
 * and TBeforeValue carry an attribute up to its value, whose state AttrStartState picks from the
 * type AttrTypeOf gives. Script, style, textarea and title content keeps its element so
 * TSpecialTagEnd can find the matching end tag. UnescapeHtml decodes character references in
 * attribute values.
 */
#include "templates/escape_transitions.h"

#include <algorithm>
#include "core/text.h"

namespace kez::templates {
namespace {

// The largest j such that s[i:j] is a tag name, and the element it names.
std::pair<size_t, Element> EatTagName(std::string_view s, size_t i) {
  // A name must start with a letter; otherwise nothing is eaten and kNone is returned.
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
  // Lowercasing makes the element match case-insensitive, e.g. "SCRIPT" maps to kScript.
  for (char c : s.substr(i, j - i)) name.push_back(ToLowerAscii(c));
  Element e = Element::kNone;
  if (name == "script")
    e = Element::kScript;
  else if (name == "style")
    e = Element::kStyle;
  else if (name == "textarea")
    e = Element::kTextarea;
  else if (name == "title")
    e = Element::kTitle;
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
  // Reaching the end returns s.size(), telling the caller the name may continue in later text.
  return s.size();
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

// Where "</name" followed by a separator starts, case-insensitively, or npos.
size_t IndexTagEnd(std::string_view s, std::string_view name) {
  // Each "</" is tried in turn; a match needs the name and then one of '>', space, tab, newline,
  // form feed or '/', so "</scriptx>" is skipped, "x</SCRIPT>" gives 1, and a name at the very end
  // of s never matches.
  for (size_t i = s.find("</"); i != std::string_view::npos; i = s.find("</", i + 1)) {
    size_t at = i + 2;
    if (at + name.size() > s.size()) continue;
    if (!EqualsIgnoreCase(s.substr(at, name.size()), name)) continue;
    size_t after = at + name.size();
    if (after < s.size() && std::string_view("> \t\n\f/").find(s[after]) != std::string_view::npos) return i;
  }
  return std::string_view::npos;
}

}  // namespace

Transition TText(const EscapeState& c, std::string_view s) {
  size_t k = 0;
  for (;;) {
    size_t i = s.find('<', k);
    // No '<', or a '<' as the last byte, consumes all of s with the state unchanged.
    if (i == std::string_view::npos || i + 1 == s.size()) return {c, s.size()};
    if (s.substr(i, 4) == "<!--") {
      EscapeState h;
      h.state = State::kHtmlComment;
      // A comment starts from a fresh state, dropping c.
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
      EscapeState t;
      t.state = State::kTag;
      // End tags carry no element, so their '>' leads back to kText through ElementContent.
      t.element = end ? Element::kNone : element;
      // Only the '<', any '/' and the name are consumed; attributes are left to TTag.
      return {t, j};
    }
    // A '<' not followed by a name is ordinary text; the search resumes after it.
    k = j;
  }
}

Transition TTag(const EscapeState& c, std::string_view s) {
  size_t i = EatWhiteSpace(s, 0);
  if (i == s.size()) return {c, s.size()};
  if (s[i] == '>') {
    EscapeState t;
    // '>' closes the tag and enters its element's content state, e.g. kJs after <script>.
    t.state = ElementContent(c.element);
    t.element = c.element;
    return {t, i + 1};
  }
  size_t j = EatAttrName(s, i);
  if (j == std::string_view::npos) {
    return {EscapeState::Error("bad character in attribute name: " + Quoted(s.substr(i))), s.size()};
  }
  // With whitespace and '>' already handled, an empty name means s[i] is '='.
  if (i == j) {
    return {EscapeState::Error("expected space, attr name, or end of tag, but got " + Quoted(s.substr(i))),
            s.size()};
  }
  std::string name;
  for (char ch : s.substr(i, j - i)) name.push_back(ToLowerAscii(ch));
  EscapeState t;
  t.element = c.element;
  // type on a script element gets its own AttrType; every other name is classified by AttrTypeOf.
  t.attr = (c.element == Element::kScript && name == "type") ? AttrType::kScriptType : AttrTypeOf(name);
  // A name that runs to the end of s may continue in the next text, so kAttrName is kept.
  t.state = j == s.size() ? State::kAttrName : State::kAfterName;
  return {t, j};
}

Transition TAttrName(EscapeState c, std::string_view s) {
  size_t i = EatAttrName(s, 0);
  if (i == std::string_view::npos) {
    return {EscapeState::Error("bad character in attribute name: " + Quoted(s)), s.size()};
  }
  // The state stays kAttrName while the name still runs to the end of s.
  if (i != s.size()) c.state = State::kAfterName;
  return {c, i};
}

Transition TAfterName(EscapeState c, std::string_view s) {
  size_t i = EatWhiteSpace(s, 0);
  if (i == s.size()) return {c, s.size()};
  if (s[i] != '=') {
    // A valueless attribute, or the end of the tag.
    c.state = State::kTag;
    // The byte is left unconsumed so TTag reads it as a new attribute name or the '>'.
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

Transition TBeforeValue(EscapeState c, std::string_view s) {
  size_t i = EatWhiteSpace(s, 0);
  if (i == s.size()) return {c, s.size()};
  // An unquoted value's first byte is not consumed, unlike an opening quote.
  Delim delim = Delim::kSpaceOrTagEnd;
  if (s[i] == '\'') {
    delim = Delim::kSingleQuote;
    ++i;
  } else if (s[i] == '"') {
    delim = Delim::kDoubleQuote;
    ++i;
  }
  // The value's state follows the attribute's type: kJs for script attributes, kCss for style,
  // kUrl for URLs, else kAttr.
  c.state = AttrStartState(c.attr);
  c.delim = delim;
  return {c, i};
}

Transition THtmlComment(const EscapeState& c, std::string_view s) {
  size_t i = s.find("-->");
  if (i == std::string_view::npos) return {c, s.size()};
  // Everything up to and including "-->" is consumed and a default state follows.
  return {EscapeState(), i + 3};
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

Transition TSpecialTagEnd(const EscapeState& c, std::string_view s) {
  if (c.element != Element::kNone) {
    size_t i = IndexTagEnd(s, ElementName(c.element));
    // The count stops at "</", leaving the end tag for the next transition from the fresh state.
    if (i != std::string_view::npos) return {EscapeState(), i};
  }
  // Without a matching end tag, all of s stays element content.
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
        // i moves onto the ';', and the loop's ++i steps past it.
        i += name.size();
        done = true;
        break;
      }
    }
    if (!done && !rest.empty() && rest[0] == '#') {
      bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
      size_t start = hex ? 2 : 1;
      size_t end = start;
      const int base = hex ? 16 : 10;
      long code = 0;
      for (; end < rest.size(); ++end) {
        const int digit = HexDigitValue(rest[end]);
        // HexDigitValue serves decimal too; digit >= base rejects a to f after "&#".
        if (digit < 0 || digit >= base) break;
        code = code * base + digit;  // at most 8 digits are used, so this never overflows
        if (end - start >= 8) break;
      }
      // Only 1 to 7 digits are accepted; "&#x;" or an eight-digit reference keeps '&' literal and
      // copies the rest as text.
      if (end > start && end - start < 8) {
        if (code > 0 && code < 0x80) {
          out.push_back(static_cast<char>(code));
        } else {
          out.push_back('?');  // non-ASCII never changes the context
        }
        // rest begins at i+1, so adding end, plus 1 for a ';', leaves i on the reference's last
        // byte: "&#65;x" gives "A" with i on the ';', then 'x'.
        i += end + (end < rest.size() && rest[end] == ';' ? 1 : 0);
        done = true;
      }
    }
    if (!done) out.push_back('&');
  }
  return out;
}

// Matching is case-sensitive, so names arrive lowercased, as TTag does.
AttrType AttrTypeOf(std::string_view name) {
  // Request attributes of the page scripts' library hold URLs or script.
  if (name.substr(0, 5) == "hx-on") return AttrType::kScript;
  static constexpr std::string_view kHxUrls[] = {"hx-get", "hx-post", "hx-put", "hx-patch", "hx-delete"};
  for (std::string_view u : kHxUrls) {
    if (name == u) return AttrType::kUrl;
  }
  // A "data-" or namespace prefix is stripped so "data-href" and "xlink:href" are judged as
  // "href"; any "xmlns:" name is a URL.
  if (name.substr(0, 5) == "data-") {
    name.remove_prefix(5);
  } else if (size_t colon = name.find(':'); colon != std::string_view::npos) {
    if (name.substr(0, colon) == "xmlns") return AttrType::kUrl;
    name.remove_prefix(colon + 1);
  }
  static constexpr std::string_view kUrls[] = {
      "action", "archive",  "background", "cite",   "classid", "codebase", "data",   "formaction", "href",
      "icon",   "longdesc", "manifest",   "poster", "profile", "src",      "srcset", "usemap",     "xmlns"};
  for (std::string_view u : kUrls) {
    if (name == u) return AttrType::kUrl;
  }
  if (name == "style") return AttrType::kStyle;
  // srcdoc is settled before the substring test below, which would call it a URL.
  if (name == "srcdoc") return AttrType::kNone;
  // Names starting with "on", including ones like "data-onload" after stripping, hold script.
  if (name.substr(0, 2) == "on") return AttrType::kScript;
  // Remaining names containing src, uri or url, such as "imgsrc", count as URLs.
  if (name.find("src") != std::string_view::npos || name.find("uri") != std::string_view::npos ||
      name.find("url") != std::string_view::npos) {
    return AttrType::kUrl;
  }
  return AttrType::kNone;
}

}  // namespace kez::templates
