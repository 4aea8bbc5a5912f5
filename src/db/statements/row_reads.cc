/*
 * Builds the statement RowReads::Read runs. Each field's json_key is backquoted and joined by
 * commas as a column, then the backquoted table, one id placeholder and an optional FOR UPDATE are
 * appended.
 */
#include "db/statements/row_reads.h"

namespace kez {

std::string RowReads::SelectByID(const RecordInfo& info, std::string_view table, Lock lock) {
  std::string text = "SELECT ";
  bool first = true;
  for (const FieldInfo& f : info.fields) {
    if (!first) text += ", ";
    first = false;
    text += '`';
    text += f.json_key;
    text += '`';
  }
  text += " FROM `";
  text += table;
  text += "` WHERE id = ?";
  if (lock == Lock::kForUpdate) text += " FOR UPDATE";
  return text;
}

}  // namespace kez
