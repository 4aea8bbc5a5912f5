/*
 * Names the type a column arrived as, for error messages.
 */
#include "core/column_value.h"

namespace kez {

std::string_view ColumnValue::TypeName() const {
  switch (type) {
    case Type::kNull: return "null";
    case Type::kInt: return "int64";
    case Type::kUint: return "uint64";
    case Type::kDouble: return "double";
    case Type::kText: return "text";
    case Type::kBytes: return "bytes";
    case Type::kTime: return "timestamp";
  }
  // Reached only for a value outside the enum, since every enumerator returns above.
  return "unknown";
}

}  // namespace kez
