/*
 * Turns one fetched column into the C++ field a FieldRef points at, which is how rows reach
 * records. ConvertColumn wraps the internal Convert and prefixes any failure with the column's
 * index and name. Convert first handles the kinds that have a NULL state: the nullable structs,
 * RawValue, the optionals and the text enumerations. It then refuses NULL for the rest and
 * converts by kind through AsInteger, ToInt, ToBool, AsText and ToTimestamp. Describe and
 * Unconvertible build the messages.
 */
#include "db/driver/convert.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace kez {
namespace {

using Type = ColumnValue::Type;

// Shows a value for messages: text is quoted, while a time is only named, not printed.
std::string Describe(const ColumnValue& c) {
  switch (c.type) {
    case Type::kNull: return "NULL";
    case Type::kInt: return std::to_string(c.int_value);
    case Type::kUint: return std::to_string(c.uint_value);
    case Type::kDouble: return std::to_string(c.double_value);
    case Type::kText:
    case Type::kBytes: return "\"" + std::string(c.text) + "\"";
    case Type::kTime: return "a date-time";
  }
  return "?";
}

Error Unconvertible(const ColumnValue& c, FieldKind kind) {
  return Error("cannot store " + Describe(c) + " (" + std::string(c.TypeName()) + ") in a field of kind " +
               std::string(KindName(kind)));
}

// The column as a whole number, when it is one (integer columns, numeric text,
// integral doubles).
bool AsInteger(const ColumnValue& c, int64_t* out, bool* too_large) {
  *too_large = false;
  switch (c.type) {
    case Type::kInt: *out = c.int_value; return true;
    case Type::kUint:
      // Unsigned values above the int64_t maximum set too_large, so the caller reports a range
      // error rather than a type error.
      if (c.uint_value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        *too_large = true;
        return false;
      }
      *out = static_cast<int64_t>(c.uint_value);
      return true;
    case Type::kDouble:
      // Only integral doubles within about ±9.2e18 are taken, which keeps the cast inside int64_t:
      // 3.0 gives 3, and 3.5 fails.
      if (std::trunc(c.double_value) != c.double_value || std::fabs(c.double_value) > 9.2e18) return false;
      *out = static_cast<int64_t>(c.double_value);
      return true;
    case Type::kText:
    case Type::kBytes: {
      // The whole text must be an integer with an optional leading minus: "12a", "+5", " 5" and
      // empty text all fail. A number too long for int64_t sets too_large.
      auto [end, ec] = std::from_chars(c.text.data(), c.text.data() + c.text.size(), *out);
      if (ec == std::errc::result_out_of_range) *too_large = true;
      return ec == std::errc() && end == c.text.data() + c.text.size() && !c.text.empty();
    }
    // NULL and time columns are never integers.
    default: return false;
  }
}

// Narrows through int64_t with a range check: 300 into int8 fails with "value 300 out of range for
// int8".
template <class Int>
Error ToInt(const ColumnValue& c, FieldKind kind, Int* out) {
  int64_t v;
  bool too_large;
  if (!AsInteger(c, &v, &too_large)) {
    if (too_large) return Error("value " + Describe(c) + " out of range for " + std::string(KindName(kind)));
    return Unconvertible(c, kind);
  }
  if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max()) {
    return Error("value " + std::to_string(v) + " out of range for " + std::string(KindName(kind)));
  }
  *out = static_cast<Int>(v);
  return {};
}

Error ToBool(const ColumnValue& c, bool* out) {
  int64_t v;
  bool too_large;
  // Doubles are refused even when integral. Integer 1 or the text "1" gives true, 0 gives false,
  // and 2 fails.
  if (c.type == Type::kDouble || !AsInteger(c, &v, &too_large) || (v != 0 && v != 1)) {
    return Error("cannot read " + Describe(c) + " as a bool: only 0 and 1 are booleans");
  }
  *out = v == 1;
  return {};
}

// Date and time are separated by a space. A nonzero fraction is cut to microseconds: 123456789
// nanoseconds gives .123456.
void AppendTimeText(const CivilTime& t, std::string* out) {
  char buf[40];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                        t.minute, t.second);
  out->append(buf, n);
  if (t.nanosecond != 0) {
    n = std::snprintf(buf, sizeof buf, ".%06d", t.nanosecond / 1000);
    out->append(buf, n);
  }
}

// Any non-NULL column as text: what the database would print.
std::string AsText(const ColumnValue& c) {
  switch (c.type) {
    case Type::kInt: return std::to_string(c.int_value);
    case Type::kUint: return std::to_string(c.uint_value);
    case Type::kDouble: {
      char buf[32];
      // Writes the shortest text that reads back as the same double, so 0.1 prints as 0.1.
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, c.double_value);
      return std::string(buf, end);
    }
    case Type::kText:
    case Type::kBytes: return std::string(c.text);
    case Type::kTime: {
      std::string s;
      AppendTimeText(c.time, &s);
      return s;
    }
    // NULL gives empty text; every caller handles NULL before reaching here.
    case Type::kNull: break;
  }
  return {};
}

Error ToTimestamp(const ColumnValue& c, Timestamp* out) {
  // Only native time columns are accepted; a date sent as text is refused.
  if (c.type != Type::kTime) return Unconvertible(c, FieldKind::kTimestamp);
  *out = TimestampFromColumn(c.time);
  return {};
}

Error Convert(const ColumnValue& c, FieldRef dest) {
  const bool null = c.type == Type::kNull;
  switch (dest.kind) {
    case FieldKind::kNullableString: {
      auto* v = static_cast<NullableString*>(dest.ptr);
      *v = {};
      if (null) return {};
      v->Valid = true;
      v->String = AsText(c);
      return {};
    }
    case FieldKind::kNullableInt32: {
      auto* v = static_cast<NullableInt32*>(dest.ptr);
      *v = {};
      if (null) return {};
      v->Valid = true;
      return ToInt(c, FieldKind::kInt32, &v->Int32);
    }
    case FieldKind::kNullableBool: {
      auto* v = static_cast<NullableBool*>(dest.ptr);
      *v = {};
      if (null) return {};
      v->Valid = true;
      return ToBool(c, &v->Bool);
    }
    case FieldKind::kNullableTime: {
      auto* v = static_cast<NullableTime*>(dest.ptr);
      *v = {};
      if (null) return {};
      v->Valid = true;
      return ToTimestamp(c, &v->Time);
    }
    case FieldKind::kRaw: {
      auto* v = static_cast<RawValue*>(dest.ptr);
      *v = {};
      if (null) return {};
      v->Valid = true;
      v->Bytes = AsText(c);
      return {};
    }
    case FieldKind::kOptionalText: {
      auto* v = static_cast<std::optional<std::string>*>(dest.ptr);
      if (null) {
        v->reset();
      } else {
        *v = AsText(c);
      }
      return {};
    }
    case FieldKind::kOptionalInt32: {
      auto* v = static_cast<std::optional<int32_t>*>(dest.ptr);
      // emplace creates a zero value for ToInt to fill. ToInt writes nothing on failure, so the
      // optional then holds 0.
      v->reset();
      if (null) return {};
      return ToInt(c, FieldKind::kInt32, &v->emplace());
    }
    // The enumerations get the column as it is, NULL included, and their Scan rejects anything but
    // text or bytes.
    case FieldKind::kDocumentsType: return static_cast<DocumentsType*>(dest.ptr)->Scan(c);
    case FieldKind::kUsersType: return static_cast<UsersType*>(dest.ptr)->Scan(c);
    default: break;
  }
  // None of the kinds below has a NULL state.
  if (null) return Error("cannot store NULL in a field of kind " + std::string(KindName(dest.kind)));
  switch (dest.kind) {
    case FieldKind::kInt32: return ToInt(c, dest.kind, static_cast<int32_t*>(dest.ptr));
    case FieldKind::kInt8: return ToInt(c, dest.kind, static_cast<int8_t*>(dest.ptr));
    case FieldKind::kBool: return ToBool(c, static_cast<bool*>(dest.ptr));
    case FieldKind::kText:
      // Text and bytes are copied directly. Other types take their printed form, so integer 42
      // becomes "42".
      if (c.type == Type::kText || c.type == Type::kBytes) {
        static_cast<std::string*>(dest.ptr)->assign(c.text);
      } else {
        *static_cast<std::string*>(dest.ptr) = AsText(c);
      }
      return {};
    case FieldKind::kTimestamp: return ToTimestamp(c, static_cast<Timestamp*>(dest.ptr));
    // Reached only by a kind outside the enumeration; the first switch returned for every other
    // kind.
    default: return Unconvertible(c, dest.kind);
  }
}

}  // namespace

// The all-zero date (year, month and day 0) maps to the zero Timestamp. FromCivil would otherwise
// normalise month 0 and day 0 into an earlier real date.
Timestamp TimestampFromColumn(const CivilTime& t) {
  if (t.year == 0 && t.month == 0 && t.day == 0) return Timestamp();
  return Timestamp::FromCivil(t);
}

// Success is returned unchanged. A failure becomes, for example, reading column 2 ("qty"): value
// 300 out of range for int8.
Error ConvertColumn(int index, const ColumnValue& column, FieldRef dest) {
  Error err = Convert(column, dest);
  if (err.ok()) return err;
  return Error("reading column " + std::to_string(index) + " (\"" + std::string(column.name) +
               "\"): " + err.message());
}

}  // namespace kez
