/*
 * Gives field kinds a printable name for messages and finds a record's field by its Name. KindName
 * maps each FieldKind to fixed text, and FindByName scans a RecordInfo's field list in declaration
 * order.
 */
#include "core/record.h"

namespace kez {

std::string_view KindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::kInt32: return "int32";
    case FieldKind::kInt8: return "int8";
    case FieldKind::kBool: return "bool";
    case FieldKind::kText: return "text";
    case FieldKind::kTimestamp: return "timestamp";
    case FieldKind::kDocumentsType: return "DocumentsType";
    case FieldKind::kUsersType: return "UsersType";
    case FieldKind::kNullableString: return "NullableString";
    case FieldKind::kNullableInt32: return "NullableInt32";
    case FieldKind::kNullableBool: return "NullableBool";
    case FieldKind::kNullableTime: return "NullableTime";
    case FieldKind::kRaw: return "untyped";
    case FieldKind::kOptionalText: return "optional text";
    case FieldKind::kOptionalInt32: return "optional int32";
  }
  // Reached only by a value outside the enumeration, since every enumerator returns above.
  return "unknown";
}

// A linear scan: with duplicate names the first in list order wins, and an unknown or empty name
// gives nullptr.
const FieldInfo* RecordInfo::FindByName(std::string_view field_name) const {
  for (const FieldInfo& f : fields) {
    if (f.name == field_name) return &f;
  }
  return nullptr;
}

}  // namespace kez
