/*
 * Reads the two text enumerations from a fetched column through one helper. The helper copies text
 * or bytes unchanged into the value and otherwise reports the column's type.
 */
#include "core/text_enums.h"

#include <string>

#include "core/column_value.h"
#include "core/error.h"

namespace kez {
namespace {

// type_name only shapes the message. out is written only on success, so a NULL column leaves the
// previous value in place.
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

}  // namespace kez
