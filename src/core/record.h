// The one description of every record: each record lists its fields once, in
// an X-macro of (C++ type, member, Name). The JSON key and SQL column is the
// member's own (snake_case) name, the kind follows from the C++ type. That one
// list declares the members and builds the RecordInfo that drives reading a
// row, binding arguments, writing and reading JSON and template access by
// Name. A new column is one line in one list.
//
// RecordInfo values are immutable statics, safe to share between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/nullable.h"
#include "core/raw_value.h"
#include "core/text_enums.h"
#include "core/timestamp.h"

namespace kez {

enum class FieldKind {
  kInt32,
  kInt8,
  kBool,
  kText,
  kTimestamp,
  kDocumentsType,
  kUsersType,
  kNullableString,
  kNullableInt32,
  kNullableBool,
  kNullableTime,
  kRaw,
  // Given or not, without a zero value of its own (input records of handlers).
  kOptionalText,
  kOptionalInt32,
};

// A name for messages and tests: "int32", "NullableString", ...
std::string_view KindName(FieldKind kind);

template <class T>
constexpr FieldKind KindOf() {
  // clang-format off
  if constexpr (std::is_same_v<T, int32_t>) return FieldKind::kInt32;
  else if constexpr (std::is_same_v<T, int8_t>) return FieldKind::kInt8;
  else if constexpr (std::is_same_v<T, bool>) return FieldKind::kBool;
  else if constexpr (std::is_same_v<T, std::string>) return FieldKind::kText;
  else if constexpr (std::is_same_v<T, Timestamp>) return FieldKind::kTimestamp;
  else if constexpr (std::is_same_v<T, DocumentsType>) return FieldKind::kDocumentsType;
  else if constexpr (std::is_same_v<T, UsersType>) return FieldKind::kUsersType;
  else if constexpr (std::is_same_v<T, NullableString>) return FieldKind::kNullableString;
  else if constexpr (std::is_same_v<T, NullableInt32>) return FieldKind::kNullableInt32;
  else if constexpr (std::is_same_v<T, NullableBool>) return FieldKind::kNullableBool;
  else if constexpr (std::is_same_v<T, NullableTime>) return FieldKind::kNullableTime;
  else if constexpr (std::is_same_v<T, RawValue>) return FieldKind::kRaw;
  else if constexpr (std::is_same_v<T, std::optional<std::string>>) return FieldKind::kOptionalText;
  else if constexpr (std::is_same_v<T, std::optional<int32_t>>) return FieldKind::kOptionalInt32;
  else static_assert(sizeof(T) == 0, "no field kind for this type");
  // clang-format on
}

// A typed pointer to one value: a record's member, a statement argument or a
// column's destination. ptr points at the C++ type that kind names.
struct FieldRef {
  FieldKind kind;
  void* ptr;
};

template <class T>
FieldRef Ref(T& value) {
  return {KindOf<T>(), &value};
}
// Arguments are only read; the cast keeps one pointer type for both ways.
template <class T>
FieldRef Ref(const T& value) {
  return {KindOf<T>(), const_cast<T*>(&value)};
}

struct FieldInfo {
  std::string_view name;      // Go-style field name: "PrincipleID"
  std::string_view json_key;  // JSON key and column: "principle_id"
  FieldKind kind;
  void* (*get)(void* record);  // the member within a record of its type

  FieldRef In(void* record) const { return {kind, get(record)}; }
  FieldRef In(const void* record) const { return {kind, get(const_cast<void*>(record))}; }
};

struct RecordInfo {
  std::string_view name;  // "Customer"
  std::span<const FieldInfo> fields;

  // The field of that Name, or nullptr.
  const FieldInfo* FindByName(std::string_view field_name) const;
};

// Records declare `static const RecordInfo& Info();`; this reaches it.
template <class R>
const RecordInfo& Describe() {
  return R::Info();
}

}  // namespace kez

// In a record's body: declares one member per entry of the field list.
#define KEZ_DECLARE_FIELD(type, member, name) type member{};
#define KEZ_RECORD(Record, FIELDS)        \
  FIELDS(KEZ_DECLARE_FIELD)               \
  static const ::kez::RecordInfo& Info(); \
  friend bool operator==(const Record&, const Record&) = default;

// In a .cc file: defines Record::Info() from the same field list.
#define KEZ_FIELD_INFO_ENTRY(type, member, field_name)         \
  ::kez::FieldInfo{field_name, #member, ::kez::KindOf<type>(), \
                   [](void* r) -> void* { return &static_cast<Self*>(r)->member; }},
#define KEZ_DESCRIBE(Record, FIELDS)                                         \
  const ::kez::RecordInfo& Record::Info() {                                  \
    using Self = Record;                                                     \
    static const ::kez::FieldInfo fields[] = {FIELDS(KEZ_FIELD_INFO_ENTRY)}; \
    static const ::kez::RecordInfo info{#Record, fields};                    \
    return info;                                                             \
  }
