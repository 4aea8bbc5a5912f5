#include "handlers/csv.h"

#include <cstdint>
#include <cstring>

namespace kez::csv {
namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// Whether one of the eight bytes of w is zero (exact as a yes/no answer).
inline bool HasZeroByte(uint64_t w) { return ((w - kOnes) & ~w & kHighs) != 0; }

// Whether one of the eight bytes of w is a comma, a quote, CR or LF.
inline bool HasQuotingByte(uint64_t w) {
  return HasZeroByte(w ^ (kOnes * ',')) || HasZeroByte(w ^ (kOnes * '"')) ||
         HasZeroByte(w ^ (kOnes * '\r')) || HasZeroByte(w ^ (kOnes * '\n'));
}

inline bool IsQuotingByte(char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; }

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

// Eight bytes at a time: export cells are mostly short plain text, and this
// test runs on every one of them.
bool NeedsQuotes(std::string_view v) {
  const char* p = v.data();
  const size_t n = v.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (HasQuotingByte(w)) return true;
  }
  for (; i < n; ++i) {
    if (IsQuotingByte(p[i])) return true;
  }
  return false;
}

void AppendQuotedOrPlain(std::string* out, std::string_view prefix, std::string_view v) {
  if (!NeedsQuotes(v)) {
    out->append(prefix);
    out->append(v);
    return;
  }
  out->push_back('"');
  out->append(prefix);
  // Runs between quotes go out whole; each quote is doubled.
  for (size_t at = v.find('"'); at != std::string_view::npos; at = v.find('"')) {
    out->append(v.data(), at + 1);
    out->push_back('"');
    v.remove_prefix(at + 1);
  }
  out->append(v);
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
