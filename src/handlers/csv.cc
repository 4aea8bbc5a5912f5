#include "handlers/csv.h"

namespace kez::csv {
namespace {

bool StartsLikeFormula(std::string_view v) {
  if (v.empty()) return false;
  switch (v.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r': return true;
    default: return false;
  }
}

bool NeedsQuotes(std::string_view v) { return v.find_first_of(",\"\r\n") != std::string_view::npos; }

void AppendQuotedOrPlain(std::string* out, std::string_view prefix, std::string_view v) {
  if (!NeedsQuotes(v)) {
    out->append(prefix);
    out->append(v);
    return;
  }
  out->push_back('"');
  out->append(prefix);
  for (char c : v) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

}  // namespace

bool IsPlainNumber(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (digits == 0) return false;
  if (i < t.size() && t[i] == '.') {
    ++i;
    size_t decimals = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++decimals;
    if (decimals == 0) return false;
  }
  return i == t.size();
}

void AppendField(std::string* out, std::string_view value, Kind kind) {
  bool spare = kind == Kind::kNumber && IsPlainNumber(value);
  AppendQuotedOrPlain(out, !spare && StartsLikeFormula(value) ? "'" : "", value);
}

void AppendHeader(std::string* out, std::initializer_list<std::string_view> names) {
  bool first = true;
  for (std::string_view name : names) {
    if (!first) out->push_back(',');
    first = false;
    AppendQuotedOrPlain(out, "", name);
  }
  EndRecord(out);
}

}  // namespace kez::csv
