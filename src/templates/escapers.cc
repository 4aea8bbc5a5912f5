/*
 * Escapers that make a value fit the context the escaper state found: HTML text and attributes,
 * URLs, script values, strings and regexps, and CSS values and strings. Most byte-level escapers
 * use 128-entry tables indexed by an ASCII byte, where an empty entry means the byte passes
 * unchanged, and Replace copies unchanged runs between replacements. ApplyEscaper dispatches on
 * the Escaper kind, and script values are written as JSON by the recursive AppendJson. The builtin
 * and query functions escape without any escaper state.
 */
#include "templates/escapers.h"

#include <array>

#include "core/text.h"
#include "templates/escape_state.h"
#include "templates/number_text.h"

namespace kez::templates {

namespace {

using Table = std::array<std::string_view, 128>;

// Element text, RCDATA and quoted attribute values.
constexpr Table MakeHtmlTable() {
  // Value-initialized, so every entry starts empty and only the listed bytes are replaced.
  Table t{};
  // NUL is replaced by raw multibyte text here, while the unquoted table writes the reference
  // "&#xfffd;" instead.
  t[0] = "\xEF\xBF\xBD";
  t['"'] = "&#34;";
  t['&'] = "&amp;";
  t['\''] = "&#39;";
  t['+'] = "&#43;";
  t['<'] = "&lt;";
  t['>'] = "&gt;";
  return t;
}

// Unquoted attribute values: also everything that would end the value.
constexpr Table MakeNoSpaceTable() {
  // Starts from the HTML table, so quotes, '&', '+', '<' and '>' stay escaped, and then adds
  // blanks, '=' and '`'.
  Table t = MakeHtmlTable();
  t[0] = "&#xfffd;";
  t['\t'] = "&#9;";
  t['\n'] = "&#10;";
  t['\v'] = "&#11;";
  t['\f'] = "&#12;";
  t['\r'] = "&#13;";
  t[' '] = "&#32;";
  t['='] = "&#61;";
  t['`'] = "&#96;";
  return t;
}

// Inside JS strings; HTML specials as \u escapes so the result also fits an
// attribute.
constexpr Table MakeJsStringTable() {
  Table t{};
  t[0] = "\\u0000";
  t['\t'] = "\\t";
  t['\n'] = "\\n";
  t['\v'] = "\\u000b";
  t['\f'] = "\\f";
  t['\r'] = "\\r";
  t['"'] = "\\u0022";
  t['`'] = "\\u0060";
  t['&'] = "\\u0026";
  t['\''] = "\\u0027";
  t['+'] = "\\u002b";
  t['/'] = "\\/";
  t['<'] = "\\u003c";
  t['>'] = "\\u003e";
  t['\\'] = "\\\\";
  return t;
}

constexpr Table MakeJsRegexpTable() {
  Table t = MakeJsStringTable();
  // Backtick is not special in a regexp, so the string table's entry is cleared; the
  // metacharacters are added so a value matches literally.
  t['`'] = {};
  t['$'] = "\\$";
  t['('] = "\\(";
  t[')'] = "\\)";
  t['*'] = "\\*";
  t['-'] = "\\-";
  t['.'] = "\\.";
  t['?'] = "\\?";
  t['['] = "\\[";
  t[']'] = "\\]";
  t['^'] = "\\^";
  t['{'] = "\\{";
  t['|'] = "\\|";
  t['}'] = "\\}";
  return t;
}

constexpr Table MakeCssStringTable() {
  Table t{};
  // CSS escapes are a backslash and hex digits; AppendCssString adds the space that ends one where
  // it is needed.
  t[0] = "\\0";
  t['\t'] = "\\9";
  t['\n'] = "\\a";
  t['\f'] = "\\c";
  t['\r'] = "\\d";
  t['"'] = "\\22";
  t['&'] = "\\26";
  t['\''] = "\\27";
  t['('] = "\\28";
  t[')'] = "\\29";
  t['+'] = "\\2b";
  t['/'] = "\\2f";
  t[':'] = "\\3a";
  t[';'] = "\\3b";
  t['<'] = "\\3c";
  t['>'] = "\\3e";
  t['\\'] = "\\\\";
  t['{'] = "\\7b";
  t['}'] = "\\7d";
  return t;
}

constexpr Table kHtml = MakeHtmlTable();
constexpr Table kNoSpace = MakeNoSpaceTable();
constexpr Table kJsString = MakeJsStringTable();
constexpr Table kJsRegexp = MakeJsRegexpTable();
constexpr Table kCssString = MakeCssStringTable();

// Replaces the ASCII characters the table names; with js_separators also
// U+2028 and U+2029, which end a line in JavaScript.
void Replace(const Table& table, std::string_view in, bool js_separators, std::string* out) {
  size_t written = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    // ASCII bytes with no entry are skipped here and copied later as part of a run.
    if (c < 128 && table[c].empty()) continue;
    std::string_view repl;
    size_t width = 1;
    if (c < 128) {
      repl = table[c];
    } else if (js_separators && c == 0xE2 && i + 2 < in.size() && in[i + 1] == '\x80' &&
               (in[i + 2] == '\xA8' || in[i + 2] == '\xA9')) {
      repl = in[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      width = 3;
    }
    if (repl.empty()) continue;
    out->append(in.substr(written, i - written));
    out->append(repl);
    written = i + width;
    // Together with the loop's ++i, this moves past all width bytes. For "a<b" the run "a" is
    // copied, then "&lt;", written becomes 2, and the tail "b" is copied after the loop.
    i += width - 1;
  }
  out->append(in.substr(written));
}

void AppendCssString(std::string_view in, std::string* out) {
  size_t written = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    // Non-ASCII bytes and unlisted ASCII bytes pass unchanged.
    if (c >= 128 || kCssString[c].empty()) continue;
    out->append(in.substr(written, i - written));
    out->append(kCssString[c]);
    written = i + 1;
    // A hex digit or blank after the escape would be read as part of it.
    if (kCssString[c] != "\\\\" &&
        (written == in.size() || IsHexDigit(in[written]) || IsCssSpace(in[written]))) {
      out->push_back(' ');
    }
  }
  out->append(in.substr(written));
}

bool IsSafeUrl(std::string_view s) {
  size_t colon = s.find(':');
  // Without a colon there is no scheme, so the URL is relative.
  if (colon == std::string_view::npos) return true;
  std::string_view scheme = s.substr(0, colon);
  // A slash before the first colon means the colon lies in the path or query, as in "/a:b", not
  // after a scheme.
  if (scheme.find('/') != std::string_view::npos) return true;
  return EqualsIgnoreCase(scheme, "http") || EqualsIgnoreCase(scheme, "https") ||
         EqualsIgnoreCase(scheme, "mailto");
}

// Percent-encodes bytes a URL may not hold; normalizing keeps reserved
// characters and existing escapes, so a whole URL stays what it was.
void AppendUrlProcessed(std::string_view in, bool normalize, std::string* out) {
  size_t written = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    switch (c) {
      case '!':
      case '#':
      case '$':
      case '&':
      case '*':
      case '+':
      case ',':
      case '/':
      case ':':
      case ';':
      case '=':
      case '?':
      case '@':
      case '[':
      case ']':
        // Reserved characters are kept only when normalizing a whole URL; as part of a component
        // they are encoded.
        if (normalize) continue;
        break;
      case '-':
      case '.':
      case '_':
      case '~': continue;
      case '%':
        // When normalizing, an existing escape such as "%2F" is kept; any other '%' is encoded as
        // "%25".
        if (normalize && i + 2 < in.size() && IsHexDigit(in[i + 1]) && IsHexDigit(in[i + 2])) continue;
        break;
      default:
        // Letters and digits pass. Every other byte, including each byte of a non-ASCII character,
        // falls through to be encoded: "a b" without normalizing becomes "a%20b".
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) continue;
    }
    out->append(in.substr(written, i - written));
    unsigned char b = static_cast<unsigned char>(c);
    out->push_back('%');
    // Two lowercase hex digits, high nibble first.
    out->push_back(kLowerHexDigits[b >> 4]);
    out->push_back(kLowerHexDigits[b & 15]);
    written = i + 1;
  }
  out->append(in.substr(written));
}

void AppendAttrName(std::string_view in, std::string* out) {
  std::string lower;
  for (char c : in) {
    char l = ToLowerAscii(c);
    // A byte outside ASCII letters and digits rejects the whole name, and nothing of it is
    // written.
    if (!((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9'))) {
      out->append(kUnsafeMarker);
      return;
    }
    lower.push_back(l);
  }
  // Empty names, and names for which AttrTypeOf gives any type but kNone, are replaced by the
  // marker too.
  if (lower.empty() || IsSpecialAttrName(lower)) {
    out->append(kUnsafeMarker);
    return;
  }
  out->append(lower);
}

bool IsCssNameChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c >= 0x80;
}

// A CSS value passes only when it cannot leave the declaration it is in:
// no quotes, brackets, comments, at-rules or escapes to hide them.
void AppendCssValue(std::string_view in, std::string* out) {
  // Escapes are resolved first, so a byte spelled as a CSS escape is checked as the character it
  // stands for; the decoded text is what gets written.
  std::string decoded = DecodeCss(in);
  std::string id;
  for (size_t i = 0; i < decoded.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(decoded[i]);
    switch (c) {
      case 0:
      case '"':
      case '\'':
      case '(':
      case ')':
      case '/':
      case ';':
      case '@':
      case '[':
      case '\\':
      case ']':
      case '`':
      case '{':
      case '}':
      case '<':
      case '>': out->append(kUnsafeMarker); return;
      case '-':
        // Two hyphens in a row reject the value, as in "--x" or "a--b".
        if (i != 0 && decoded[i - 1] == '-') {
          out->append(kUnsafeMarker);
          return;
        }
        break;
      default: break;
    }
    // id gathers the lowercased ASCII name characters and leaves out blanks, other punctuation and
    // non-ASCII bytes, for the keyword search below.
    if (c < 0x80 && IsCssNameChar(c)) id.push_back(ToLowerAscii(static_cast<char>(c)));
  }
  // The keywords are found anywhere in id, not just as whole words.
  if (id.find("expression") != std::string::npos || id.find("mozbinding") != std::string::npos) {
    out->append(kUnsafeMarker);
    return;
  }
  out->append(decoded);
}

// A JSON text with <, > and & as \u escapes, as script content needs.
void AppendJsonString(std::string_view s, std::string* out) {
  out->push_back('"');
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out->append("\\\""); continue;
      case '\\': out->append("\\\\"); continue;
      case '\n': out->append("\\n"); continue;
      case '\r': out->append("\\r"); continue;
      case '\t': out->append("\\t"); continue;
      case '<':
      case '>':
      case '&':
        out->append("\\u00");
        out->push_back(kLowerHexDigits[c >> 4]);
        out->push_back(kLowerHexDigits[c & 15]);
        continue;
      default: break;
    }
    if (c < 0x20) {
      out->append("\\u00");
      out->push_back(kLowerHexDigits[c >> 4]);
      out->push_back(kLowerHexDigits[c & 15]);
    } else if (c == 0xE2 && i + 2 < s.size() && s[i + 1] == '\x80' &&
               (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) {
      out->append(s[i + 2] == '\xA8' ? "\\u2028" : "\\u2029");
      i += 2;
    } else {
      out->push_back(static_cast<char>(c));
    }
  }
  out->push_back('"');
}

// Lists, maps and objects write each element with AppendJson again, so the nesting depth follows
// that of the value.
void AppendJson(const Value& v, std::string* out) {
  switch (v.kind()) {
    case Value::Kind::kNil: out->append("null"); return;
    case Value::Kind::kBool: out->append(v.AsBool() ? "true" : "false"); return;
    case Value::Kind::kInt: AppendInt(v.AsInt(), out); return;
    case Value::Kind::kFloat: AppendFloatJson(v.AsFloat(), out); return;
    case Value::Kind::kString: AppendJsonString(v.AsString(), out); return;
    case Value::Kind::kTime: {
      std::string text;
      AppendRfc3339(v.AsTime(), &text);
      // Times are written as JSON strings holding their RFC 3339 text.
      AppendJsonString(text, out);
      return;
    }
    case Value::Kind::kList:
      out->push_back('[');
      for (size_t i = 0, n = v.ListSize(); i < n; ++i) {
        if (i) out->push_back(',');
        AppendJson(v.ListAt(i), out);
      }
      out->push_back(']');
      return;
    case Value::Kind::kMap: {
      out->push_back('{');
      bool first = true;
      // Keys are written in the order entries() yields them.
      for (const auto& [key, value] : v.AsMap().entries()) {
        if (!first) out->push_back(',');
        first = false;
        AppendJsonString(key, out);
        out->push_back(':');
        AppendJson(value, out);
      }
      out->push_back('}');
      return;
    }
    case Value::Kind::kObject: {
      const ObjectType* type = v.object_type();
      out->push_back('{');
      for (size_t i = 0, n = type->FieldCount(); i < n; ++i) {
        if (i) out->push_back(',');
        AppendJsonString(type->FieldName(i), out);
        out->push_back(':');
        // Object fields are read by index through the object's type and named with FieldName(i).
        AppendJson(type->Field(v.object(), i), out);
      }
      out->push_back('}');
      return;
    }
  }
}

}  // namespace

bool IsSpecialAttrName(std::string_view name) { return AttrTypeOf(name) != AttrType::kNone; }

void ApplyEscaper(Escaper e, std::string_view in, std::string* out) {
  switch (e) {
    case Escaper::kHtml: Replace(kHtml, in, false, out); return;
    case Escaper::kAttrNoSpace:
      // Empty input writes the marker, so the unquoted value is never empty; the replacement still
      // runs but writes nothing more.
      if (in.empty()) out->append(kUnsafeMarker);
      Replace(kNoSpace, in, false, out);
      return;
    case Escaper::kAttrName: AppendAttrName(in, out); return;
    // Values in comments are dropped entirely.
    case Escaper::kComment: return;
    case Escaper::kUrlFilter:
      if (IsSafeUrl(in)) {
        out->append(in);
      } else {
        out->push_back('#');
        // An unsafe URL becomes a fragment link that holds the marker.
        out->append(kUnsafeMarker);
      }
      return;
    case Escaper::kUrlNormalize: AppendUrlProcessed(in, true, out); return;
    case Escaper::kUrlEscape: AppendUrlProcessed(in, false, out); return;
    // The text is written as a JSON string through AppendJsValue.
    case Escaper::kJsValue: AppendJsValue(Value::Borrowed(in), out); return;
    case Escaper::kJsString: Replace(kJsString, in, true, out); return;
    case Escaper::kJsRegexp:
      // An empty regexp body would leave "//", which starts a line comment, so an empty
      // non-capturing group is written instead.
      if (in.empty()) out->append("(?:)");
      Replace(kJsRegexp, in, true, out);
      return;
    case Escaper::kCssValue: AppendCssValue(in, out); return;
    case Escaper::kCssString: AppendCssString(in, out); return;
  }
}

void AppendJsValue(const Value& v, std::string* out) {
  size_t start = out->size();
  // A placeholder byte, kept or removed once the JSON has been written.
  out->push_back(' ');
  AppendJson(v, out);
  // Pad only where an identifier or number could run into its neighbours
  // (x = y{{.}}in z), as the plain form is easier to read.
  char first = (*out)[start + 1];
  char last = out->back();
  auto ident = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
  };
  // Both sides are padded when either end could join an identifier: 12 becomes " 12 ", while "a"
  // as a string and [1] are written unpadded.
  if (ident(first) || ident(last)) {
    out->push_back(' ');
  } else {
    out->erase(start, 1);
  }
}

void AppendHtmlBuiltin(std::string_view in, std::string* out) {
  static constexpr Table kTable = [] {
    Table t = MakeHtmlTable();
    // Unlike kHtml, this table lets '+' pass unchanged.
    t['+'] = {};
    return t;
  }();
  Replace(kTable, in, false, out);
}

void AppendJsBuiltin(std::string_view in, std::string* out) {
  for (unsigned char c : in) {
    switch (c) {
      case '\\': out->append("\\\\"); break;
      case '\'': out->append("\\'"); break;
      case '"': out->append("\\\""); break;
      case '<': out->append("\\u003C"); break;
      case '>': out->append("\\u003E"); break;
      case '&': out->append("\\u0026"); break;
      case '=': out->append("\\u003D"); break;
      default:
        if (c < ' ' || c == 0x7F) {
          out->append("\\u00");
          out->push_back(kUpperHexDigits[c >> 4]);
          out->push_back(kUpperHexDigits[c & 15]);
        } else {
          out->push_back(static_cast<char>(c));
        }
    }
  }
}

void AppendQueryEscaped(std::string_view in, std::string* out) {
  for (char c : in) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out->push_back(c);
    } else if (c == ' ') {
      // Space becomes '+', the form encoding of queries, while '+' itself is encoded as %2B.
      out->push_back('+');
    } else {
      unsigned char b = static_cast<unsigned char>(c);
      out->push_back('%');
      out->push_back(kUpperHexDigits[b >> 4]);
      out->push_back(kUpperHexDigits[b & 15]);
    }
  }
}

}  // namespace kez::templates
