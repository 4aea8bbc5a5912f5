// Conversion of a fetched column into a field of a record: ints within their
// range, bools only from 0 or 1, timestamps from date-times (the zero date
// gives the zero timestamp), NULL only into nullable and untyped fields, the
// two enumerations through their Scan. Pure functions, thread-safe.
#pragma once

#include "core/column_value.h"
#include "core/error.h"
#include "core/record.h"

namespace kez {

// Stores column (the index-th of its row) into dest. On failure dest may be
// partly written and the error names the column.
Error ConvertColumn(int index, const ColumnValue& column, FieldRef dest);

// The civil time of a date-time column as a UTC timestamp (zero date: zero).
Timestamp TimestampFromColumn(const CivilTime& time);

}  // namespace kez
