// Value types that records are made of: a UTC-capable timestamp with
// nanosecond precision, the nullable values, the two text enumerations and the
// untyped column value. All are plain copyable values without shared state, so
// they may be used from any thread; none of them throws.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace kez {

class Error;
struct ColumnValue;

// A calendar date and time of day, as read on a wall clock.
struct CivilTime {
  int year = 1;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int nanosecond = 0;
};

// An instant with nanosecond precision, plus the zone offset it is shown in.
// The zero value is 0001-01-01T00:00:00Z; it stands for "no date" and is
// written to the database as the zero date.
class Timestamp {
 public:
  constexpr Timestamp() = default;

  // The instant whose wall-clock time at offset_seconds east of UTC is civil.
  // Out-of-range parts are normalised (month 13 is January of the next year).
  static Timestamp FromCivil(const CivilTime& civil, int offset_seconds = 0);
  static Timestamp FromUnix(int64_t seconds, int32_t nanos = 0);
  static Timestamp Now();

  // Go-style instant test: the zone does not matter.
  bool IsZero() const { return seconds_ == 0 && nanos_ == 0; }
  int64_t UnixSeconds() const;
  int32_t Nanosecond() const { return nanos_; }
  int OffsetSeconds() const { return offset_; }

  // The same instant shown in UTC, or at another offset.
  Timestamp UTC() const { return In(0); }
  Timestamp In(int offset_seconds) const;
  // Wall-clock time at this timestamp's own offset.
  CivilTime Civil() const;

  // Equal instants shown at different offsets compare unequal; use SameInstant.
  bool SameInstant(const Timestamp& other) const {
    return seconds_ == other.seconds_ && nanos_ == other.nanos_;
  }
  friend auto operator<=>(const Timestamp&, const Timestamp&) = default;

 private:
  int64_t seconds_ = 0;  // since 0001-01-01T00:00:00Z
  int32_t nanos_ = 0;    // 0 .. 999'999'999
  int32_t offset_ = 0;   // seconds east of UTC, for display only
};

// RFC 3339 with the fraction trimmed: 2024-03-07T10:05:09.12Z, +10:00 zones.
std::string FormatRfc3339(const Timestamp& t);
void AppendRfc3339(const Timestamp& t, std::string* out);
// Parses RFC 3339 with a mandatory zone; false when text is not of that form.
bool ParseRfc3339(std::string_view text, Timestamp* out);

// Nullable values: Valid false stands for SQL NULL and the value member is
// then ignored on writing and zero after reading.
struct NullableString {
  std::string String;
  bool Valid = false;
  friend bool operator==(const NullableString&, const NullableString&) = default;
};

struct NullableInt32 {
  int32_t Int32 = 0;
  bool Valid = false;
  friend bool operator==(const NullableInt32&, const NullableInt32&) = default;
};

struct NullableBool {
  bool Bool = false;
  bool Valid = false;
  friend bool operator==(const NullableBool&, const NullableBool&) = default;
};

struct NullableTime {
  Timestamp Time;
  bool Valid = false;
  friend bool operator==(const NullableTime&, const NullableTime&) = default;
};

// documents.type. The five kinds below have a meaning; any other text is
// carried unchanged.
struct DocumentsType {
  static constexpr std::string_view kQuote = "quote";
  static constexpr std::string_view kInvoice = "invoice";
  static constexpr std::string_view kPurchaseOrder = "purchaseOrder";
  static constexpr std::string_view kOrderAck = "orderAck";
  static constexpr std::string_view kPackingList = "packingList";

  std::string value;

  // Takes text or bytes; anything else (NULL included) fails with
  // "unsupported scan type for DocumentsType: <type>".
  Error Scan(const ColumnValue& column);
  friend bool operator==(const DocumentsType&, const DocumentsType&) = default;
  friend bool operator==(const DocumentsType& a, std::string_view b) { return a.value == b; }
};

// users.type; its values are never tested.
struct UsersType {
  std::string value;

  // As DocumentsType::Scan, with "UsersType" in the message.
  Error Scan(const ColumnValue& column);
  friend bool operator==(const UsersType&, const UsersType&) = default;
  friend bool operator==(const UsersType& a, std::string_view b) { return a.value == b; }
};

// A column taken exactly as the database returned it: its text bytes, or
// nothing (Valid false) for NULL. Numbers and dates arrive as their text.
struct RawValue {
  std::string Bytes;
  bool Valid = false;
  friend bool operator==(const RawValue&, const RawValue&) = default;
};

}  // namespace kez
