#include "json/reader.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "core/text.h"

namespace kez::json {
namespace {

using Json = nlohmann::ordered_json;

// Builds the document like nlohmann's own DOM parser, but refuses nesting
// beyond kMaxDepth and keeps the parser's message instead of throwing.
class DepthLimitedSax {
 public:
  explicit DepthLimitedSax(Json& root) : dom_(root, /*allow_exceptions=*/false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) { return dom_.number_float(v, s); }
  bool string(Json::string_t& v) { return dom_.string(v); }
  bool binary(Json::binary_t& v) { return dom_.binary(v); }
  bool key(Json::string_t& v) { return dom_.key(v); }
  bool start_object(std::size_t n) { return Enter() && dom_.start_object(n); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return Enter() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    std::string what = ex.what();
    // Drop the library's "[json.exception.parse_error.101] " tag.
    if (size_t tag = what.find("] "); what.starts_with("[json.exception") && tag != std::string::npos) {
      what.erase(0, tag + 2);
    }
    error_ = Error("json: " + what);
    return false;
  }

  const Error& error() const { return error_; }

 private:
  bool Enter() {
    if (++depth_ > kMaxDepth) {
      error_ = Error("json: nesting deeper than " + std::to_string(kMaxDepth) + " levels");
      return false;
    }
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  int depth_ = 0;
  Error error_;
};

std::string_view JsonType(const Json& v) {
  switch (v.type()) {
    case Json::value_t::object: return "object";
    case Json::value_t::array: return "array";
    case Json::value_t::string: return "string";
    case Json::value_t::boolean: return "bool";
    case Json::value_t::null: return "null";
    default: return "number";
  }
}

Error WrongType(std::string_view member, std::string_view expected, const Json& got) {
  return Error("json: member \"" + std::string(member) + "\": expected " + std::string(expected) + ", got " +
               std::string(JsonType(got)) + (got.is_primitive() && !got.is_string() ? " " + got.dump() : ""));
}

template <class Int>
Error DecodeInt(std::string_view member, std::string_view kind, const Json& v, Int* out) {
  if (!v.is_number_integer()) {
    if (v.is_number_float())
      return Error("json: member \"" + std::string(member) + "\": number " + v.dump() + " is not a whole " +
                   std::string(kind));
    return WrongType(member, kind, v);
  }
  bool fits = v.is_number_unsigned()
                  ? v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<Int>::max())
                  : v.get<int64_t>() >= std::numeric_limits<Int>::min() &&
                        v.get<int64_t>() <= std::numeric_limits<Int>::max();
  if (!fits) {
    return Error("json: member \"" + std::string(member) + "\": number " + v.dump() + " out of range for " +
                 std::string(kind));
  }
  *out = static_cast<Int>(v.get<int64_t>());
  return {};
}

Error DecodeTime(std::string_view member, const Json& v, Timestamp* out) {
  if (!v.is_string()) return WrongType(member, "an RFC 3339 time string", v);
  if (!ParseRfc3339(v.get_ref<const std::string&>(), out)) {
    return Error("json: member \"" + std::string(member) + "\": " + v.dump() +
                 " is not an RFC 3339 time with a zone");
  }
  return {};
}

Error DecodeText(std::string_view member, const Json& v, std::string* out) {
  if (!v.is_string()) return WrongType(member, "a string", v);
  *out = v.get_ref<const std::string&>();
  return {};
}

Error DecodeBool(std::string_view member, const Json& v, bool* out) {
  if (!v.is_boolean()) return WrongType(member, "true or false", v);
  *out = v.get<bool>();
  return {};
}

Error DecodeField(std::string_view member, const Json& v, FieldRef f);

// A nullable value: an object with its value member and Valid, decoded like
// a small record of two fields.
Error DecodeNullable(std::string_view member, std::string_view kind, const Json& v,
                     std::string_view value_key, FieldRef value, bool* valid) {
  if (!v.is_object()) return WrongType(member, "an object or null for " + std::string(kind), v);
  FieldRef valid_ref = Ref(*valid);
  for (const auto& [key, item] : v.items()) {
    FieldRef* target = nullptr;
    std::string name;
    if (key == value_key || (key != "Valid" && EqualsIgnoreCase(key, value_key))) {
      target = &value;
      name = std::string(member) + "." + std::string(value_key);
    } else if (EqualsIgnoreCase(key, "Valid")) {
      target = &valid_ref;
      name = std::string(member) + ".Valid";
    }
    if (target == nullptr || item.is_null()) continue;
    if (Error err = DecodeField(name, item, *target); !err.ok()) return err;
  }
  return {};
}

Error DecodeField(std::string_view member, const Json& v, FieldRef f) {
  void* p = f.ptr;
  switch (f.kind) {
    case FieldKind::kInt32: return DecodeInt(member, "int32", v, static_cast<int32_t*>(p));
    case FieldKind::kInt8: return DecodeInt(member, "int8", v, static_cast<int8_t*>(p));
    case FieldKind::kBool: return DecodeBool(member, v, static_cast<bool*>(p));
    case FieldKind::kText: return DecodeText(member, v, static_cast<std::string*>(p));
    case FieldKind::kTimestamp: return DecodeTime(member, v, static_cast<Timestamp*>(p));
    case FieldKind::kDocumentsType: return DecodeText(member, v, &static_cast<DocumentsType*>(p)->value);
    case FieldKind::kUsersType: return DecodeText(member, v, &static_cast<UsersType*>(p)->value);
    case FieldKind::kNullableString: {
      auto* n = static_cast<NullableString*>(p);
      return DecodeNullable(member, "NullableString", v, "String", Ref(n->String), &n->Valid);
    }
    case FieldKind::kNullableInt32: {
      auto* n = static_cast<NullableInt32*>(p);
      return DecodeNullable(member, "NullableInt32", v, "Int32", Ref(n->Int32), &n->Valid);
    }
    case FieldKind::kNullableBool: {
      auto* n = static_cast<NullableBool*>(p);
      return DecodeNullable(member, "NullableBool", v, "Bool", Ref(n->Bool), &n->Valid);
    }
    case FieldKind::kNullableTime: {
      auto* n = static_cast<NullableTime*>(p);
      return DecodeNullable(member, "NullableTime", v, "Time", Ref(n->Time), &n->Valid);
    }
    case FieldKind::kOptionalText:
      return DecodeText(member, v, &static_cast<std::optional<std::string>*>(p)->emplace());
    case FieldKind::kOptionalInt32:
      return DecodeInt(member, "int32", v, &static_cast<std::optional<int32_t>*>(p)->emplace());
    case FieldKind::kRaw: {
      auto* r = static_cast<RawValue*>(p);
      r->Bytes = v.is_string() ? v.get_ref<const std::string&>() : v.dump();
      r->Valid = true;
      return {};
    }
  }
  return Error("json: member \"" + std::string(member) + "\": unsupported field kind");
}

const FieldInfo* FindField(const RecordInfo& info, std::string_view key) {
  for (const FieldInfo& f : info.fields) {
    if (f.json_key == key) return &f;
  }
  for (const FieldInfo& f : info.fields) {
    if (EqualsIgnoreCase(f.json_key, key)) return &f;
  }
  return nullptr;
}

}  // namespace

Error Decode(std::string_view body, const RecordInfo& info, void* record) {
  Json doc;
  DepthLimitedSax sax(doc);
  bool parsed = Json::sax_parse(body.begin(), body.end(), &sax, nlohmann::detail::input_format_t::json,
                                /*strict=*/false);
  if (!parsed) return sax.error().ok() ? Error("json: cannot parse the body") : sax.error();
  if (doc.is_null()) return {};
  if (!doc.is_object()) {
    return Error("json: expected an object for " + std::string(info.name) + ", got " +
                 std::string(JsonType(doc)));
  }
  for (const auto& [key, value] : doc.items()) {
    const FieldInfo* f = FindField(info, key);
    if (f == nullptr || value.is_null()) continue;
    if (Error err = DecodeField(f->json_key, value, f->In(record)); !err.ok()) return err;
  }
  return {};
}

}  // namespace kez::json
