/*
 * Parses URL-encoded query strings and bodies into ordered key/value pairs, and parses
 * Content-Type values. Form::Parse reads a urlencoded body for POST, PUT and PATCH, then appends
 * the query's pairs within the remaining field budget. Body values therefore come first, and
 * FirstValue finds them before the query's. Malformed query parts are skipped with the first fault
 * kept in an out-string, while a bad media type fails outright.
 */
#include "http/form.h"

#include <algorithm>

#include "core/text.h"
#include "http/path.h"

namespace kez::http {
namespace {

std::optional<std::string> QueryUnescape(std::string_view s) {
  // Without '+' there is nothing to replace, so the text is decoded without a copy.
  if (s.find('+') == std::string_view::npos) return PercentDecode(s);
  std::string plus(s);
  std::replace(plus.begin(), plus.end(), '+', ' ');
  return PercentDecode(plus);
}

std::string TooManyFields() {
  return "http: too many form fields (more than " + std::to_string(kMaxFormFields) + ")";
}

bool IsTokenChar(char c) {
  static const std::string_view kSpecials = "()<>@,;:\\\"/[]?=";
  // A token character is visible ASCII other than these separators; space, control characters and
  // bytes above 126 fail.
  return c > 32 && c < 127 && kSpecials.find(c) == std::string_view::npos;
}

}  // namespace

Values ParseQuery(std::string_view text, std::string* error, size_t max_fields) {
  Values out;
  while (!text.empty()) {
    size_t amp = text.find('&');
    std::string_view part = text.substr(0, amp);
    // With no '&' left, substr takes the whole rest and the loop ends after this part.
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    // A part containing ';' is dropped whole, and only the first fault of the query is kept in
    // `error`.
    if (part.find(';') != std::string_view::npos) {
      if (error->empty()) *error = "invalid semicolon separator in query";
      continue;
    }
    // Empty parts, as in "a&&b", are skipped silently and do not count toward the cap.
    if (part.empty()) continue;
    // Form::Parse may pass a cap of 0 when the body used the whole budget, and then any query pair
    // is too many.
    if (out.size() >= max_fields) {
      // Past the cap the rest is not even looked at: a flood of tiny pairs
      // would otherwise cost far more memory than its own size.
      *error = TooManyFields();
      break;
    }
    size_t eq = part.find('=');
    std::string_view raw_key = part.substr(0, eq);
    // A part without '=', such as "flag", gets an empty value.
    std::string_view raw_value = eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1);
    auto key = QueryUnescape(raw_key);
    if (!key) {
      if (error->empty()) *error = "invalid URL escape \"" + std::string(raw_key) + "\"";
      continue;
    }
    auto value = QueryUnescape(raw_value);
    if (!value) {
      if (error->empty()) *error = "invalid URL escape \"" + std::string(raw_value) + "\"";
      continue;
    }
    out.emplace_back(std::move(*key), std::move(*value));
  }
  return out;
}

std::string_view FirstValue(const Values& values, std::string_view key) {
  for (const auto& [k, v] : values) {
    if (k == key) return v;
  }
  return {};
}

std::optional<MediaType> ParseMediaType(std::string_view text, std::string* error) {
  std::string_view rest = text;
  size_t semi = rest.find(';');
  std::string_view base = Trim(rest.substr(0, semi));
  // The ';' stays at the front of rest, and each pass of the loop strips it.
  rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi);
  if (base.empty()) {
    *error = "mime: no media type";
    return std::nullopt;
  }
  size_t slash = base.find('/');
  std::string_view major = base.substr(0, slash);
  // The token is checked before the slash, so "te xt" is reported as a bad token rather than a
  // missing slash.
  if (major.empty() || !std::all_of(major.begin(), major.end(), IsTokenChar)) {
    *error = "mime: expected token";
    return std::nullopt;
  }
  if (slash == std::string_view::npos) {
    *error = "mime: expected slash after first token";
    return std::nullopt;
  }
  std::string_view minor = base.substr(slash + 1);
  if (minor.empty() || !std::all_of(minor.begin(), minor.end(), IsTokenChar)) {
    *error =
        minor.empty() ? "mime: expected token after slash" : "mime: unexpected content after media subtype";
    return std::nullopt;
  }
  // The type is lowercased, so "Text/HTML" becomes "text/html".
  MediaType mt{ToLowerAscii(base), {}};
  while (!rest.empty()) {
    rest.remove_prefix(1);  // ';'
    size_t next = std::string_view::npos;
    // Find the end of this parameter, minding quoted strings and the
    // backslash escapes inside them (so "a\\" ends at its second quote).
    bool quoted = false;
    bool escaped = false;
    for (size_t i = 0; i < rest.size(); ++i) {
      const char c = rest[i];
      if (escaped) {
        escaped = false;
      } else if (quoted && c == '\\') {
        escaped = true;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ';' && !quoted) {
        // Example: in `a="x;y"; b=1` the ';' inside the quotes is passed over, so the first
        // parameter is `a="x;y"`.
        next = i;
        break;
      }
    }
    std::string_view param = Trim(rest.substr(0, next));
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
    if (param.empty()) {
      // "text/plain;" ends cleanly, but an empty parameter in the middle, as in "text/plain;;a=b",
      // is an error.
      if (rest.empty()) break;  // a trailing ';' is tolerated
      *error = "mime: invalid media parameter";
      return std::nullopt;
    }
    size_t eq = param.find('=');
    std::string_view key = Trim(param.substr(0, eq));
    if (eq == std::string_view::npos || key.empty() || !std::all_of(key.begin(), key.end(), IsTokenChar)) {
      *error = "mime: invalid media parameter";
      return std::nullopt;
    }
    std::string_view value = Trim(param.substr(eq + 1));
    std::string parsed;
    if (!value.empty() && value.front() == '"') {
      if (value.size() < 2 || value.back() != '"') {
        *error = "mime: invalid media parameter";
        return std::nullopt;
      }
      for (size_t i = 1; i + 1 < value.size(); ++i) {
        // A backslash takes the next character literally, so `"a\"b"` gives a"b; a backslash just
        // before the closing quote is kept as is.
        if (value[i] == '\\' && i + 2 < value.size()) ++i;
        parsed.push_back(value[i]);
      }
    } else {
      if (value.empty() || !std::all_of(value.begin(), value.end(), IsTokenChar)) {
        *error = "mime: invalid media parameter";
        return std::nullopt;
      }
      parsed = std::string(value);
    }
    std::string lower_key = ToLowerAscii(key);
    // Keys are compared after lowercasing, so "Charset" and "charset" together count as a
    // duplicate.
    if (mt.params.count(lower_key)) {
      *error = "mime: duplicate parameter name";
      return std::nullopt;
    }
    mt.params[lower_key] = std::move(parsed);
  }
  return mt;
}

Error Form::Parse(const Request& req) {
  values_.clear();
  std::string first_error;
  if (req.method == "POST" || req.method == "PUT" || req.method == "PATCH") {
    std::string_view ct = req.headers.Get("Content-Type");
    // With no Content-Type the body counts as octet-stream and is not read as a form.
    std::string media = "application/octet-stream";
    if (!ct.empty()) {
      std::string mt_error;
      auto mt = ParseMediaType(ct, &mt_error);
      // A bad Content-Type ends parsing before the query is read, leaving the form empty.
      if (!mt) return Error(mt_error);
      media = mt->type;
    }
    if (media == "application/x-www-form-urlencoded") {
      if (req.body.size() > kMaxFormBody) return Error("http: POST too large");
      values_ = ParseQuery(req.body, &first_error);
    }
  }
  std::string query_error;
  // values_ holds at most kMaxFormFields pairs, so this never underflows: a body of 9990 fields
  // leaves the query room for 10.
  Values query = ParseQuery(req.raw_query, &query_error, kMaxFormFields - values_.size());
  values_.insert(values_.end(), std::make_move_iterator(query.begin()), std::make_move_iterator(query.end()));
  // Of several faults the first is told, except that going past the cap
  // outranks a bad escape met before it.
  if (first_error.empty() || query_error == TooManyFields()) {
    if (!query_error.empty()) first_error = query_error;
  }
  if (!first_error.empty()) return Error(first_error);
  return {};
}

std::string QueryValue(const Request& req, std::string_view key) {
  std::string ignored;
  // The query is parsed again on every call, and its errors are dropped.
  return std::string(FirstValue(ParseQuery(req.raw_query, &ignored), key));
}

bool Form::Has(std::string_view key) const {
  for (const auto& [k, v] : values_) {
    // Keys are compared exactly, with case mattering.
    if (k == key) return true;
  }
  return false;
}

}  // namespace kez::http
