/*
 * Implements Scan for the two text enumerations through one shared helper. It also names column
 * types and field kinds for messages and looks up a record's field by name.
 */
#include "db/types.h"

#include <string>

#include "db/column_value.h"
#include "db/error.h"
#include "db/record.h"

namespace kez {
namespace {

// Text and bytes both copy column.text into the value. NULL, numbers and times fail, so a NULL
// enum column is an error rather than empty text. Example message: "unsupported scan type for
// UsersType: null".
Error ScanEnumText(std::string_view type_name, const ColumnValue& column, std::string* out) {
  if (column.type == ColumnValue::Type::kText || column.type == ColumnValue::Type::kBytes) {
    out->assign(column.text);
    return {};
  }
  return Error("unsupported scan type for " + std::string(type_name) + ": " + std::string(column.TypeName()));
}

}  // namespace

Error DocumentsType::Scan(const ColumnValue& column) { return ScanEnumText("DocumentsType", column, &value); }

Error UsersType::Scan(const ColumnValue& column) { return ScanEnumText("UsersType", column, &value); }

std::string_view ColumnValue::TypeName() const {
  switch (type) {
    case Type::kNull:
      return "null";
    case Type::kInt:
      return "int64";
    case Type::kUint:
      return "uint64";
    case Type::kDouble:
      return "double";
    case Type::kText:
      return "text";
    case Type::kBytes:
      return "bytes";
    case Type::kTime:
      return "timestamp";
  }
  // Reached only for a Type outside the listed enumerators, as is KindName's "unknown".
  return "unknown";
}

std::string_view KindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::kInt32:
      return "int32";
    case FieldKind::kInt8:
      return "int8";
    case FieldKind::kBool:
      return "bool";
    case FieldKind::kText:
      return "text";
    case FieldKind::kTimestamp:
      return "timestamp";
    case FieldKind::kDocumentsType:
      return "DocumentsType";
    case FieldKind::kUsersType:
      return "UsersType";
    case FieldKind::kNullableString:
      return "NullableString";
    case FieldKind::kNullableInt32:
      return "NullableInt32";
    case FieldKind::kNullableBool:
      return "NullableBool";
    case FieldKind::kNullableTime:
      return "NullableTime";
    case FieldKind::kRaw:
      return "untyped";
    case FieldKind::kOptionalText:
      return "optional text";
    case FieldKind::kOptionalInt32:
      return "optional int32";
  }
  return "unknown";
}

// A linear scan that compares name, not json_key (the column SelectByID writes). The first match
// wins, and nullptr means no field has that name.
const FieldInfo* RecordInfo::FindByName(std::string_view field_name) const {
  for (const FieldInfo& f : fields) {
    if (f.name == field_name) return &f;
  }
  return nullptr;
}

}  // namespace kez
