#include "json/reader.h"

#include <deque>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/text.h"

namespace kez::json {
namespace {

using Json = nlohmann::ordered_json;

// How often (in parser events) the decoder asks whether its request was
// cancelled: often enough to stop within a fraction of a millisecond.
constexpr unsigned kCancelCheckEvery = 1024;

// Decodes straight from the parser's events. The members of the body's
// object that name a field of the record are kept (each exact key once, at
// its first place, holding its last value, as a JSON object would); the
// others are parsed and dropped without being built, so memory follows the
// record's fields rather than the body. Values are built like nlohmann's own
// DOM parser's, except that an object finds its members through a hash
// index: a body of N keys costs N steps, not N². Nesting beyond kMaxDepth,
// a parse error and a cancelled context stop the parse with their message.
class RecordSax {
 public:
  struct Member {
    std::string key;
    const FieldInfo* field;
    Json value;
  };

  RecordSax(const RecordInfo& info, const Context& ctx) : ctx_(ctx) {
    exact_.reserve(info.fields.size());
    folded_.reserve(info.fields.size());
    for (const FieldInfo& f : info.fields) {
      exact_.emplace(f.json_key, &f);
      folded_.emplace(ToLowerAscii(f.json_key), &f);  // the first field of each folded key wins
    }
  }

  bool null() { return Value(Json(nullptr)); }
  bool boolean(bool v) { return Value(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return Value(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return Value(Json(v)); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return Value(Json(v)); }
  bool string(Json::string_t& v) { return Value(Json(std::move(v))); }
  bool binary(Json::binary_t& v) { return Value(Json::binary(std::move(v))); }
  bool start_object(std::size_t) { return Open(Json::value_t::object); }
  bool start_array(std::size_t) { return Open(Json::value_t::array); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(Json::string_t& k) {
    if (!Tick()) return false;
    if (skip_depth_ > 0) return true;
    if (!frames_.empty()) {
      Frame& f = frames_.back();
      // The object's own list: its inserts and look-ups would search it.
      auto& members =
          static_cast<std::vector<Json::object_t::value_type>&>(*f.node->get_ptr<Json::object_t*>());
      auto [it, added] = f.index.try_emplace(k, members.size());
      if (added) members.emplace_back(std::move(k), nullptr);
      f.next = &members[it->second].second;
      *f.next = nullptr;  // a repeated key's later value replaces the earlier one
      return true;
    }
    // A member of the body's object.
    const FieldInfo* field = FindField(k);
    if (field == nullptr) {
      skip_next_ = true;
      return true;
    }
    auto [it, added] = member_index_.try_emplace(k, members_.size());
    if (added) members_.push_back(Member{std::move(k), field, nullptr});
    member_value_ = &members_[it->second].value;
    *member_value_ = nullptr;
    return true;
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
  // The JSON type of the body's value (null when there was none).
  Json::value_t root_type() const { return root_type_; }
  // The record's members in the order of their first appearance; deque: a
  // member's value stays in place while later members are added.
  const std::deque<Member>& members() const { return members_; }

 private:
  struct Frame {
    Json* node;                                     // the object or array being filled
    std::unordered_map<std::string, size_t> index;  // an object's members by key
    Json* next = nullptr;                           // where an object's next value goes
  };

  const FieldInfo* FindField(const std::string& key) {
    if (auto it = exact_.find(key); it != exact_.end()) return it->second;
    folded_key_.assign(key);
    for (char& c : folded_key_) c = ToLowerAscii(c);
    if (auto it = folded_.find(folded_key_); it != folded_.end()) return it->second;
    return nullptr;
  }

  bool Tick() {
    if (++events_ % kCancelCheckEvery == 0 && ctx_.Done()) {
      error_ = ctx_.Err();
      return false;
    }
    return true;
  }

  // Where a value that starts now goes: nullptr when it is dropped (skip
  // says so) or is the body's own value.
  Json* Place(bool* skip) {
    *skip = false;
    if (skip_depth_ > 0 || skip_next_) {
      skip_next_ = false;
      *skip = true;
      return nullptr;
    }
    if (!frames_.empty()) {
      Frame& f = frames_.back();
      if (f.node->is_array()) {
        f.node->get_ptr<Json::array_t*>()->emplace_back(nullptr);
        return &f.node->back();
      }
      return f.next;
    }
    if (member_value_ != nullptr) return std::exchange(member_value_, nullptr);
    return nullptr;
  }

  bool Value(Json v) {
    if (!Tick()) return false;
    bool skip = false;
    Json* place = Place(&skip);
    if (skip) return true;
    if (place != nullptr) {
      *place = std::move(v);
    } else if (!root_seen_) {
      root_seen_ = true;
      root_type_ = v.type();
    }
    return true;
  }

  bool Open(Json::value_t type) {
    if (!Tick()) return false;
    if (++depth_ > kMaxDepth) {
      error_ = Error("json: nesting deeper than " + std::to_string(kMaxDepth) + " levels");
      return false;
    }
    bool skip = false;
    Json* place = Place(&skip);
    if (skip) {
      ++skip_depth_;
      return true;
    }
    if (place != nullptr) {
      *place = Json(type);
      frames_.push_back(Frame{place, {}, nullptr});
      return true;
    }
    if (!root_seen_) {
      root_seen_ = true;
      root_type_ = type;
      // The members of the body's object come through key(); anything
      // inside another kind of body is of no use.
      if (type != Json::value_t::object) ++skip_depth_;
    }
    return true;
  }

  bool Close() {
    --depth_;
    if (skip_depth_ > 0) {
      --skip_depth_;
    } else if (!frames_.empty()) {
      frames_.pop_back();
    }
    return true;
  }

  const Context& ctx_;
  std::unordered_map<std::string_view, const FieldInfo*> exact_;
  std::unordered_map<std::string, const FieldInfo*> folded_;
  std::string folded_key_;
  std::deque<Member> members_;
  std::unordered_map<std::string, size_t> member_index_;
  Json* member_value_ = nullptr;  // after a member's key: where its value goes
  bool skip_next_ = false;        // after an unknown member's key: its value is dropped
  int skip_depth_ = 0;            // containers open inside a dropped value
  std::vector<Frame> frames_;
  int depth_ = 0;
  unsigned events_ = 0;
  bool root_seen_ = false;
  Json::value_t root_type_ = Json::value_t::null;
  Error error_;
};

std::string_view JsonType(Json::value_t type) {
  switch (type) {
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
               std::string(JsonType(got.type())) +
               (got.is_primitive() && !got.is_string() ? " " + got.dump() : ""));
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

}  // namespace

Error Decode(std::string_view body, const RecordInfo& info, void* record, const Context& ctx) {
  RecordSax sax(info, ctx);
  bool parsed = Json::sax_parse(body.begin(), body.end(), &sax, nlohmann::detail::input_format_t::json,
                                /*strict=*/false);
  if (!parsed) return sax.error().ok() ? Error("json: cannot parse the body") : sax.error();
  if (sax.root_type() == Json::value_t::null) return {};
  if (sax.root_type() != Json::value_t::object) {
    return Error("json: expected an object for " + std::string(info.name) + ", got " +
                 std::string(JsonType(sax.root_type())));
  }
  for (const RecordSax::Member& m : sax.members()) {
    if (m.value.is_null()) continue;
    if (Error err = DecodeField(m.field->json_key, m.value, m.field->In(record)); !err.ok()) return err;
  }
  return {};
}

}  // namespace kez::json
