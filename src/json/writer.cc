#include "json/writer.h"

#include <array>
#include <charconv>

namespace kez::json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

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

// Length of the valid UTF-8 sequence at s[i], or 0 when the byte there does
// not start one (overlong forms, surrogates and code points past U+10FFFF
// are invalid too).
size_t ValidSequence(std::string_view s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + need >= s.size()) return 0;  // cut short by the end of the text
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (size_t k = 2; k <= need; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return need + 1;
}

void AppendUnicodeEscape(unsigned code, std::string* out) {
  char buf[6] = {'\\',
                 'u',
                 kHex[(code >> 12) & 0xF],
                 kHex[(code >> 8) & 0xF],
                 kHex[(code >> 4) & 0xF],
                 kHex[code & 0xF]};
  out->append(buf, 6);
}

}  // namespace

void AppendString(std::string_view s, std::string* out) {
  out->push_back('"');
  size_t run = 0;  // start of the bytes not yet copied
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (!kSpecial[c]) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      size_t len = ValidSequence(s, i);
      // U+2028 and U+2029 (E2 80 A8/A9) break JavaScript string literals.
      bool separator = len == 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                       (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xA8;
      if (len != 0 && !separator) {
        i += len;
        continue;
      }
      out->append(s.data() + run, i - run);
      if (separator) {
        AppendUnicodeEscape(static_cast<unsigned char>(s[i + 2]) == 0xA8 ? 0x2028 : 0x2029, out);
        i += 3;
      } else {
        AppendUnicodeEscape(0xFFFD, out);
        ++i;
      }
      run = i;
      continue;
    }
    out->append(s.data() + run, i - run);
    switch (c) {
      case '"':
        out->append("\\\"");
        break;
      case '\\':
        out->append("\\\\");
        break;
      case '\n':
        out->append("\\n");
        break;
      case '\r':
        out->append("\\r");
        break;
      case '\t':
        out->append("\\t");
        break;
      default:
        AppendUnicodeEscape(c, out);
        break;  // other controls and < > &
    }
    ++i;
    run = i;
  }
  out->append(s.data() + run, s.size() - run);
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
  out_->append(value ? "true" : "false");
  need_comma_ = true;
}

void Writer::Null() {
  Separate();
  out_->append("null");
  need_comma_ = true;
}

void Writer::Time(const Timestamp& value) {
  Separate();
  out_->push_back('"');
  AppendRfc3339(value, out_);
  out_->push_back('"');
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
    case FieldKind::kInt32:
      Int(*static_cast<const int32_t*>(p));
      return;
    case FieldKind::kInt8:
      Int(*static_cast<const int8_t*>(p));
      return;
    case FieldKind::kBool:
      Bool(*static_cast<const bool*>(p));
      return;
    case FieldKind::kText:
      String(*static_cast<const std::string*>(p));
      return;
    case FieldKind::kTimestamp:
      Time(*static_cast<const Timestamp*>(p));
      return;
    case FieldKind::kDocumentsType:
      String(static_cast<const DocumentsType*>(p)->value);
      return;
    case FieldKind::kUsersType:
      String(static_cast<const UsersType*>(p)->value);
      return;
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
    default:
      break;
  }
  // Nullable values: both members, whatever Valid says.
  BeginObject();
  bool valid = false;
  switch (f.kind) {
    case FieldKind::kNullableString: {
      auto* v = static_cast<const NullableString*>(p);
      Key("String");
      String(v->String);
      valid = v->Valid;
      break;
    }
    case FieldKind::kNullableInt32: {
      auto* v = static_cast<const NullableInt32*>(p);
      Key("Int32");
      Int(v->Int32);
      valid = v->Valid;
      break;
    }
    case FieldKind::kNullableBool: {
      auto* v = static_cast<const NullableBool*>(p);
      Key("Bool");
      Bool(v->Bool);
      valid = v->Valid;
      break;
    }
    case FieldKind::kNullableTime: {
      auto* v = static_cast<const NullableTime*>(p);
      Key("Time");
      Time(v->Time);
      valid = v->Valid;
      break;
    }
    default:
      break;
  }
  Key("Valid");
  Bool(valid);
  EndObject();
}

void Writer::Record(const RecordInfo& info, const void* record) {
  BeginObject();
  for (const FieldInfo& f : info.fields) {
    Key(f.json_key);
    Field(f.In(record));
  }
  EndObject();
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
