#include "json/writer.h"

#include <array>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/text.h"
#include "core/utf8.h"

namespace kez::json {
namespace {

// Bytes that a JSON string cannot carry as they are: controls, the quote,
// the backslash, the three HTML-sensitive characters, and every byte of a
// multi-byte sequence (checked for valid UTF-8 one by one).
constexpr auto kSpecial = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = true;
  for (unsigned char c : {'"', '\\', '<', '>', '&'}) table[c] = true;
  for (int c = 0x80; c < 0x100; ++c) table[c] = true;
  return table;
}();

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// Whether any of the eight bytes in w is special (see kSpecial). Exact as a
// yes/no answer, which is all the scan needs: it then looks byte by byte.
inline bool AnySpecial(uint64_t w) {
  auto has_zero = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  uint64_t hit = w & kHighs;                // non-ASCII
  hit |= (w - kOnes * 0x20) & ~w & kHighs;  // below 0x20
  hit |= has_zero(w ^ (kOnes * '"')) | has_zero(w ^ (kOnes * '\\')) | has_zero(w ^ (kOnes * '<')) |
         has_zero(w ^ (kOnes * '>')) | has_zero(w ^ (kOnes * '&'));
  return hit != 0;
}

// The position of the first special byte at or after i, or n.
inline size_t SkipPlain(const char* p, size_t i, size_t n) {
#if defined(__SSE2__)
  // Sixteen bytes at a time. As signed bytes, the controls and every byte of
  // a multi-byte sequence are exactly those below 0x20.
  const __m128i below = _mm_set1_epi8(0x20);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i gt = _mm_set1_epi8('>');
  const __m128i amp = _mm_set1_epi8('&');
  while (i + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i hit = _mm_or_si128(_mm_cmplt_epi8(v, below), _mm_cmpeq_epi8(v, quote));
    hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, lt)));
    hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, amp)));
    if (const int mask = _mm_movemask_epi8(hit); mask != 0)
      return i + static_cast<size_t>(__builtin_ctz(mask));
    i += 16;
  }
#endif
  while (i + 8 <= n) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (AnySpecial(w)) break;
    i += 8;
  }
  while (i < n && !kSpecial[static_cast<unsigned char>(p[i])]) ++i;
  return i;
}

void AppendUnicodeEscape(unsigned code, std::string* out) {
  char buf[6] = {'\\',
                 'u',
                 kLowerHexDigits[(code >> 12) & 0xF],
                 kLowerHexDigits[(code >> 8) & 0xF],
                 kLowerHexDigits[(code >> 4) & 0xF],
                 kLowerHexDigits[code & 0xF]};
  out->append(buf, 6);
}

// Two decimal digits at p.
inline void Put2(char* p, int v) {
  p[0] = static_cast<char>('0' + v / 10);
  p[1] = static_cast<char>('0' + v % 10);
}

// A quoted timestamp in one append. Years outside 0..9999 and zone offsets
// are rare; they take the general formatter.
void AppendQuotedTime(const Timestamp& t, std::string* out) {
  CivilTime c = t.Civil();
  if (c.year < 0 || c.year > 9999 || t.OffsetSeconds() != 0) {
    out->push_back('"');
    AppendRfc3339(t, out);
    out->push_back('"');
    return;
  }
  char buf[40];
  buf[0] = '"';
  Put2(buf + 1, c.year / 100);
  Put2(buf + 3, c.year % 100);
  buf[5] = '-';
  Put2(buf + 6, c.month);
  buf[8] = '-';
  Put2(buf + 9, c.day);
  buf[11] = 'T';
  Put2(buf + 12, c.hour);
  buf[14] = ':';
  Put2(buf + 15, c.minute);
  buf[17] = ':';
  Put2(buf + 18, c.second);
  size_t len = 20;
  if (c.nanosecond != 0) {
    buf[len++] = '.';
    int ns = c.nanosecond;
    char digits[9];
    for (int k = 8; k >= 0; --k, ns /= 10) digits[k] = static_cast<char>('0' + ns % 10);
    int keep = 9;
    while (digits[keep - 1] == '0') --keep;
    std::memcpy(buf + len, digits, keep);
    len += keep;
  }
  buf[len++] = 'Z';
  buf[len++] = '"';
  out->append(buf, len);
}

}  // namespace

void AppendString(std::string_view s, std::string* out) {
  const char* p = s.data();
  const size_t n = s.size();
  out->push_back('"');
  size_t run = 0;  // start of the bytes not yet copied
  size_t i = 0;
  for (;;) {
    i = SkipPlain(p, i, n);
    if (i >= n) break;
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (c >= 0x80) {
      const Rune rune = DecodeRune(s.substr(i));
      const size_t len = IsValidRune(rune) ? rune.size : 0;
      // U+2028 and U+2029 (E2 80 A8/A9) break JavaScript string literals.
      bool separator = len == 3 && c == 0xE2 && static_cast<unsigned char>(p[i + 1]) == 0x80 &&
                       (static_cast<unsigned char>(p[i + 2]) & 0xFE) == 0xA8;
      if (len != 0 && !separator) {
        i += len;
        continue;
      }
      out->append(p + run, i - run);
      if (separator) {
        AppendUnicodeEscape(static_cast<unsigned char>(p[i + 2]) == 0xA8 ? 0x2028 : 0x2029, out);
        i += 3;
      } else {
        AppendUnicodeEscape(0xFFFD, out);
        ++i;
      }
      run = i;
      continue;
    }
    out->append(p + run, i - run);
    switch (c) {
      case '"': out->append("\\\"", 2); break;
      case '\\': out->append("\\\\", 2); break;
      case '\n': out->append("\\n", 2); break;
      case '\r': out->append("\\r", 2); break;
      case '\t': out->append("\\t", 2); break;
      default: AppendUnicodeEscape(c, out); break;  // other controls and < > &
    }
    ++i;
    run = i;
  }
  out->append(p + run, n - run);
  out->push_back('"');
}

void Writer::Separate() {
  if (need_comma_) out_->push_back(',');
  need_comma_ = false;
}

void Writer::BeginObject() {
  Separate();
  out_->push_back('{');
}

void Writer::EndObject() {
  out_->push_back('}');
  need_comma_ = true;
}

void Writer::BeginArray() {
  Separate();
  out_->push_back('[');
}

void Writer::EndArray() {
  out_->push_back(']');
  need_comma_ = true;
}

void Writer::Key(std::string_view key) {
  Separate();
  AppendString(key, out_);
  out_->push_back(':');
}

void Writer::String(std::string_view value) {
  Separate();
  AppendString(value, out_);
  need_comma_ = true;
}

void Writer::Int(int64_t value) {
  Separate();
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out_->append(buf, end);
  need_comma_ = true;
}

void Writer::Bool(bool value) {
  Separate();
  if (value) {
    out_->append("true", 4);
  } else {
    out_->append("false", 5);
  }
  need_comma_ = true;
}

void Writer::Null() {
  Separate();
  out_->append("null", 4);
  need_comma_ = true;
}

void Writer::Time(const Timestamp& value) {
  Separate();
  AppendQuotedTime(value, out_);
  need_comma_ = true;
}

void Writer::Raw(std::string_view json) {
  Separate();
  out_->append(json);
  need_comma_ = true;
}

void Writer::Field(FieldRef f) {
  const void* p = f.ptr;
  switch (f.kind) {
    case FieldKind::kInt32: Int(*static_cast<const int32_t*>(p)); return;
    case FieldKind::kInt8: Int(*static_cast<const int8_t*>(p)); return;
    case FieldKind::kBool: Bool(*static_cast<const bool*>(p)); return;
    case FieldKind::kText: String(*static_cast<const std::string*>(p)); return;
    case FieldKind::kTimestamp: Time(*static_cast<const Timestamp*>(p)); return;
    case FieldKind::kDocumentsType: String(static_cast<const DocumentsType*>(p)->value); return;
    case FieldKind::kUsersType: String(static_cast<const UsersType*>(p)->value); return;
    case FieldKind::kRaw: {
      auto* v = static_cast<const RawValue*>(p);
      v->Valid ? String(v->Bytes) : Null();
      return;
    }
    case FieldKind::kOptionalText: {
      auto* v = static_cast<const std::optional<std::string>*>(p);
      v->has_value() ? String(**v) : Null();
      return;
    }
    case FieldKind::kOptionalInt32: {
      auto* v = static_cast<const std::optional<int32_t>*>(p);
      v->has_value() ? Int(**v) : Null();
      return;
    }
    default: break;
  }
  // Nullable values: both members, whatever Valid says. The member names are
  // plain, so they go out as they are.
  Separate();
  bool valid = false;
  switch (f.kind) {
    case FieldKind::kNullableString: {
      auto* v = static_cast<const NullableString*>(p);
      out_->append("{\"String\":", 10);
      AppendString(v->String, out_);
      valid = v->Valid;
      break;
    }
    case FieldKind::kNullableInt32: {
      auto* v = static_cast<const NullableInt32*>(p);
      out_->append("{\"Int32\":", 9);
      char buf[16];
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v->Int32);
      out_->append(buf, end);
      valid = v->Valid;
      break;
    }
    case FieldKind::kNullableBool: {
      auto* v = static_cast<const NullableBool*>(p);
      out_->append("{\"Bool\":", 8);
      if (v->Bool) {
        out_->append("true", 4);
      } else {
        out_->append("false", 5);
      }
      valid = v->Valid;
      break;
    }
    case FieldKind::kNullableTime: {
      auto* v = static_cast<const NullableTime*>(p);
      out_->append("{\"Time\":", 8);
      AppendQuotedTime(v->Time, out_);
      valid = v->Valid;
      break;
    }
    default:
      out_->push_back('{');
      out_->append("\"Valid\":false}", 14);
      need_comma_ = true;
      return;
  }
  if (valid) {
    out_->append(",\"Valid\":true}", 14);
  } else {
    out_->append(",\"Valid\":false}", 15);
  }
  need_comma_ = true;
}

namespace {

// The encoded keys of a record's fields, comma included for all but the
// first ("id":  ,"created": ...). Lists write many records of one kind, so
// each thread keeps those of the kind it wrote last.
const std::vector<std::string>& KeysOf(const RecordInfo& info) {
  thread_local const RecordInfo* cached = nullptr;
  thread_local std::vector<std::string> keys;
  if (cached != &info) {
    keys.clear();
    for (const FieldInfo& f : info.fields) {
      std::string key = keys.empty() ? "" : ",";
      AppendString(f.json_key, &key);
      key.push_back(':');
      keys.push_back(std::move(key));
    }
    cached = &info;
  }
  return keys;
}

}  // namespace

void Writer::Record(const RecordInfo& info, const void* record) {
  BeginObject();
  const std::vector<std::string>& keys = KeysOf(info);
  for (size_t i = 0; i < info.fields.size(); ++i) {
    out_->append(keys[i]);
    need_comma_ = false;
    Field(info.fields[i].In(record));
  }
  EndObject();
}

void Writer::ReserveForList(size_t first_record_bytes, size_t records_left) {
  // Rows of one list are alike: room for the rest, with a margin, spares the
  // copies of growing a long text step by step.
  out_->reserve(out_->size() + first_record_bytes * records_left + first_record_bytes * records_left / 8 +
                16);
}

Object& Object::SetInt(std::string key, int64_t value) {
  std::string v;
  Writer(&v).Int(value);
  members_[std::move(key)] = std::move(v);
  return *this;
}

Object& Object::SetString(std::string key, std::string_view value) {
  std::string v;
  AppendString(value, &v);
  members_[std::move(key)] = std::move(v);
  return *this;
}

Object& Object::SetBool(std::string key, bool value) {
  members_[std::move(key)] = value ? "true" : "false";
  return *this;
}

Object& Object::SetNull(std::string key) {
  members_[std::move(key)] = "null";
  return *this;
}

Object& Object::SetRaw(std::string key, std::string value) {
  members_[std::move(key)] = std::move(value);
  return *this;
}

std::string Object::ToJson() const {
  std::string out;
  Writer w(&out);
  w.BeginObject();
  for (const auto& [key, value] : members_) {
    w.Key(key);
    w.Raw(value);
  }
  w.EndObject();
  return out;
}

}  // namespace kez::json
