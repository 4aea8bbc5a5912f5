/*
 * Implements Value, a tagged value for templates. Strings, lists and maps either share ownership
 * through hold_ or borrow data that the caller keeps alive. Lists and objects come from outside
 * through ListType and ObjectType, which read elements and fields from an opaque pointer. Free
 * functions turn any Value into text, recursing through lists, maps and objects.
 */
#include "templates/value.h"

#include <atomic>
#include <cstdio>

#include "templates/number_text.h"

namespace kez::templates {

namespace {

// Lists of Values owned by the Value that points at them.
class ValueVectorType : public ListType {
 public:
  size_t Size(const void* list) const override {
    return static_cast<const std::vector<Value>*>(list)->size();
  }
  Value At(const void* list, size_t i) const override {
    return (*static_cast<const std::vector<Value>*>(list))[i];
  }
};

const ValueVectorType kValueVector;

void AppendTwoDigits(int n, std::string* out) {
  out->push_back(static_cast<char>('0' + n / 10));
  out->push_back(static_cast<char>('0' + n % 10));
}

}  // namespace

ObjectType::ObjectType() {
  // Gives each ObjectType a distinct number in creation order, starting at 1. Relaxed ordering
  // suffices because only uniqueness matters.
  static std::atomic<uint32_t> next_id{1};
  id_ = next_id.fetch_add(1, std::memory_order_relaxed);
}

int ObjectType::FindField(std::string_view name) const {
  // Linear search by name, returning the first match or -1.
  for (size_t i = 0, n = FieldCount(); i < n; ++i) {
    if (FieldName(i) == name) return static_cast<int>(i);
  }
  return -1;
}

Value::Value(std::string s) : kind_(Kind::kString) {
  // The string lives in a shared block held by hold_. Copies of the Value share it, and u_.s stays
  // valid while any copy exists.
  auto owned = std::make_shared<const std::string>(std::move(s));
  u_.s.data = owned->data();
  u_.s.size = owned->size();
  hold_ = std::move(owned);
}

Value::Value(std::vector<Value> list) : kind_(Kind::kList) {
  auto owned = std::make_shared<const std::vector<Value>>(std::move(list));
  u_.p.type = &kValueVector;
  u_.p.ptr = owned.get();
  hold_ = std::move(owned);
}

Value::Value(Map map) : Value(std::make_shared<const Map>(std::move(map))) {}

Value::Value(std::shared_ptr<const Map> map) {
  // The raw pointer is taken before map is moved into hold_, because the move leaves map empty.
  const Map* ptr = map.get();
  *this = Pointing(Kind::kMap, nullptr, ptr, std::move(map));
}

// Keeps no ownership, so the viewed characters must outlive the Value and all its copies.
Value Value::Borrowed(std::string_view s) {
  Value v;
  v.kind_ = Kind::kString;
  v.u_.s.data = s.data();
  v.u_.s.size = s.size();
  return v;
}

Value Value::Borrowed(const Map& map) { return Pointing(Kind::kMap, nullptr, &map, nullptr); }

Value Value::Pointing(Kind kind, const void* type, const void* ptr, std::shared_ptr<const void> hold) {
  Value v;
  v.kind_ = kind;
  v.u_.p.type = type;
  v.u_.p.ptr = ptr;
  v.hold_ = std::move(hold);
  return v;
}

Value Value::List(const ListType* type, const void* list, std::shared_ptr<const void> hold) {
  return Pointing(Kind::kList, type, list, std::move(hold));
}

Value Value::Object(const ObjectType* type, const void* object, std::shared_ptr<const void> hold) {
  return Pointing(Kind::kObject, type, object, std::move(hold));
}

Value Value::ListAt(size_t i) const {
  Value element = list_type()->At(u_.p.ptr, i);
  // An element that borrows from an owned list must keep the list alive.
  return element;
}

bool Value::FieldByName(std::string_view name, Value* out) const {
  if (kind_ == Kind::kMap) {
    const Value* found = AsMap().Find(name);
    *out = found ? *found : Value();
    return true;
  }
  if (kind_ != Kind::kObject) return false;
  int i = object_type()->FindField(name);
  if (i < 0) return false;
  *out = object_type()->Field(u_.p.ptr, static_cast<size_t>(i));
  return true;
}

bool Value::Truth() const {
  switch (kind_) {
    case Kind::kNil: return false;
    case Kind::kBool: return u_.b;
    case Kind::kInt: return u_.i != 0;
    // Strings, lists and maps are true when non-empty. Times and objects are always true.
    case Kind::kFloat: return u_.f != 0;
    case Kind::kString: return u_.s.size != 0;
    case Kind::kTime: return true;
    case Kind::kList: return ListSize() != 0;
    case Kind::kMap: return !AsMap().entries().empty();
    case Kind::kObject: return true;
  }
  return false;
}

std::string_view Value::TypeName() const {
  switch (kind_) {
    case Kind::kNil: return "<nil>";
    case Kind::kBool: return "bool";
    case Kind::kInt: return "int";
    case Kind::kFloat: return "float64";
    case Kind::kString: return "string";
    case Kind::kTime: return "time";
    case Kind::kList: return "list";
    case Kind::kMap: return "map";
    case Kind::kObject: return object_type()->Name();
  }
  return "?";
}

const Value* Map::Find(std::string_view key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

void AppendTime(const Timestamp& t, std::string* out) {
  CivilTime c = t.Civil();
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                        c.minute, c.second);
  out->append(buf, static_cast<size_t>(n));
  if (c.nanosecond != 0) {
    // Nanoseconds are written as nine digits with trailing zeros removed, so 500000000 gives ".5".
    n = std::snprintf(buf, sizeof buf, ".%09d", c.nanosecond);
    while (buf[n - 1] == '0') --n;
    out->append(buf, static_cast<size_t>(n));
  }
  int offset = t.OffsetSeconds();
  if (offset == 0) {
    out->append(" +0000 UTC");
    return;
  }
  std::string zone(1, offset < 0 ? '-' : '+');
  // The offset is written as sign, hours and minutes, so -19800 seconds gives "-0530".
  int minutes = (offset < 0 ? -offset : offset) / 60;
  AppendTwoDigits(minutes / 60, &zone);
  AppendTwoDigits(minutes % 60, &zone);
  out->push_back(' ');
  out->append(zone);
  out->push_back(' ');
  out->append(zone);
}

void AppendText(const Value& v, std::string* out) {
  switch (v.kind()) {
    case Value::Kind::kNil: out->append("<nil>"); return;
    case Value::Kind::kBool: out->append(v.AsBool() ? "true" : "false"); return;
    case Value::Kind::kInt: AppendInt(v.AsInt(), out); return;
    case Value::Kind::kFloat: AppendFloat(v.AsFloat(), out); return;
    case Value::Kind::kString: out->append(v.AsString()); return;
    case Value::Kind::kTime: AppendTime(v.AsTime(), out); return;
    // Lists print as "[1 2 3]", maps as "map[k:v]" in entries() order, and objects as "{...}"
    // showing only the field values.
    case Value::Kind::kList: {
      out->push_back('[');
      for (size_t i = 0, n = v.ListSize(); i < n; ++i) {
        if (i) out->push_back(' ');
        AppendText(v.ListAt(i), out);
      }
      out->push_back(']');
      return;
    }
    case Value::Kind::kMap: {
      out->append("map[");
      bool first = true;
      for (const auto& [key, value] : v.AsMap().entries()) {
        if (!first) out->push_back(' ');
        first = false;
        out->append(key);
        out->push_back(':');
        AppendText(value, out);
      }
      out->push_back(']');
      return;
    }
    case Value::Kind::kObject: {
      const ObjectType* type = v.object_type();
      out->push_back('{');
      for (size_t i = 0, n = type->FieldCount(); i < n; ++i) {
        if (i) out->push_back(' ');
        AppendText(type->Field(v.object(), i), out);
      }
      out->push_back('}');
      return;
    }
  }
}

std::string ToText(const Value& v) {
  std::string out;
  AppendText(v, &out);
  return out;
}

}  // namespace kez::templates
