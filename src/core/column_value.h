// One column of a fetched row as the database client delivered it, before it
// is converted into a field. A view: the text points into the cursor's
// buffers and is valid only until the cursor moves on.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/timestamp.h"

namespace kez {

struct ColumnValue {
  enum class Type { kNull, kInt, kUint, kDouble, kText, kBytes, kTime };

  Type type = Type::kNull;
  int64_t int_value = 0;
  uint64_t uint_value = 0;
  double double_value = 0;
  std::string_view text;  // kText and kBytes
  CivilTime time;         // kTime; year 0 for the zero date
  std::string_view name;  // the column's name, for messages

  bool is_zero_date() const { return time.year == 0 && time.month == 0 && time.day == 0; }
  // The name of the type received, for messages: "null", "int64", "text", ...
  std::string_view TypeName() const;
};

}  // namespace kez
