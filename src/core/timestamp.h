// A point in time as records carry it: a calendar date and time of day, and
// an instant with nanosecond precision shown at a zone offset, with its RFC
// 3339 text form. Plain copyable values without shared state; nothing throws.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace kez {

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

}  // namespace kez
