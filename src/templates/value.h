// The values that templates read: nil, booleans, integers, floats, texts,
// time values, lists, maps and objects whose fields are read by name. A Value
// either borrows what it points at (the caller keeps it alive for the whole
// execution) or holds it through a shared, immutable owner; copies are cheap
// and a Value may be read from many threads at once. Elements and fields read
// from a Value borrow from it: keep it alive while they are used (an
// execution keeps its data alive throughout). Nothing here throws.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/timestamp.h"

namespace kez::templates {

class Value;
class Map;

// Describes a kind of list (a vector of records, a vector of Values...) so
// that a Value can point at one without copying it.
class ListType {
 public:
  virtual ~ListType() = default;
  virtual size_t Size(const void* list) const = 0;
  virtual Value At(const void* list, size_t i) const = 0;
};

// Describes a kind of object: a fixed set of named fields.
class ObjectType {
 public:
  ObjectType();
  virtual ~ObjectType() = default;
  // The type's name for messages: "Customer".
  virtual std::string_view Name() const = 0;
  virtual size_t FieldCount() const = 0;
  virtual std::string_view FieldName(size_t i) const = 0;
  virtual Value Field(const void* object, size_t i) const = 0;
  // The index of the field called name, or -1.
  virtual int FindField(std::string_view name) const;
  // A number unique to this type object, so that callers can remember field
  // indexes per type.
  uint32_t id() const { return id_; }

 private:
  uint32_t id_;
};

class Value {
 public:
  enum class Kind : uint8_t { kNil, kBool, kInt, kFloat, kString, kTime, kList, kMap, kObject };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : kind_(Kind::kBool) { u_.b = b; }
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) Value(T i) : kind_(Kind::kInt) {
    u_.i = static_cast<int64_t>(i);
  }
  Value(double f) : kind_(Kind::kFloat) { u_.f = f; }
  Value(std::string s);
  Value(const char* s) : Value(std::string(s)) {}
  Value(const Timestamp& t) : kind_(Kind::kTime) { u_.t = t; }
  Value(std::vector<Value> list);
  Value(Map map);
  Value(std::shared_ptr<const Map> map);

  // A text that is not copied: it must outlive every use of the Value.
  static Value Borrowed(std::string_view s);
  // A map that is not copied.
  static Value Borrowed(const Map& map);
  // A list or object described by type; hold (may be empty) keeps it alive.
  static Value List(const ListType* type, const void* list, std::shared_ptr<const void> hold = {});
  static Value Object(const ObjectType* type, const void* object, std::shared_ptr<const void> hold = {});

  Kind kind() const { return kind_; }
  bool IsNil() const { return kind_ == Kind::kNil; }

  // Accessors; each may only be called for its own kind.
  bool AsBool() const { return u_.b; }
  int64_t AsInt() const { return u_.i; }
  double AsFloat() const { return u_.f; }
  std::string_view AsString() const { return {u_.s.data, u_.s.size}; }
  const Timestamp& AsTime() const { return u_.t; }
  const Map& AsMap() const { return *static_cast<const Map*>(u_.p.ptr); }
  size_t ListSize() const { return list_type()->Size(u_.p.ptr); }
  Value ListAt(size_t i) const;
  const ObjectType* object_type() const { return static_cast<const ObjectType*>(u_.p.type); }
  const void* object() const { return u_.p.ptr; }

  // The field called name: false when an object has no such field. A map
  // gives nil for a missing key. Other kinds have no fields.
  bool FieldByName(std::string_view name, Value* out) const;

  // Template truth: false, 0, nil and empty texts, lists and maps are false.
  bool Truth() const;
  // "int", "string", "Customer", ... for messages.
  std::string_view TypeName() const;

 private:
  static Value Pointing(Kind kind, const void* type, const void* ptr, std::shared_ptr<const void> hold);
  const ListType* list_type() const { return static_cast<const ListType*>(u_.p.type); }

  Kind kind_ = Kind::kNil;
  union U {
    U() : i(0) {}
    bool b;
    int64_t i;
    double f;
    Timestamp t;
    struct {
      const char* data;
      size_t size;
    } s;
    struct {
      const void* type;
      const void* ptr;
    } p;
  } u_;
  std::shared_ptr<const void> hold_;
};

// The page data: texts mapped to values, kept in key order.
class Map {
 public:
  void Set(std::string key, Value value) { entries_[std::move(key)] = std::move(value); }
  // nullptr when the key is absent.
  const Value* Find(std::string_view key) const;
  const std::map<std::string, Value, std::less<>>& entries() const { return entries_; }

 private:
  std::map<std::string, Value, std::less<>> entries_;
};

// Appends the default text form of v: "<nil>", "true", "42", "2.5",
// "2024-03-07 14:05:09 +0000 UTC", "[a b]", "map[k:v]", "{1 Acme}".
void AppendText(const Value& v, std::string* out);
std::string ToText(const Value& v);

// Appends a time value in its default form, "2006-01-02 15:04:05.999999999 -0700 MST"
// with the fraction trimmed and "UTC" as the name of the zero offset.
void AppendTime(const Timestamp& t, std::string* out);

}  // namespace kez::templates
