/*
 * Converts Timestamp between calendar parts, Unix seconds and RFC 3339 text. An instant is held as
 * seconds since 0001-01-01 UTC plus nanoseconds in 0..999999999. FloorDiv carries negative or
 * oversized parts into that form. Day counts go through the proleptic Gregorian pair DaysFromCivil
 * and CivilFromDays, both counted from 1970-01-01, and kUnixToInternal shifts them to the internal
 * epoch. Formatting reads the wall clock at the stored offset; parsing checks every field before
 * handing the parts to FromCivil.
 */
#include <charconv>
#include <chrono>
#include <cstdio>

#include "core/timestamp.h"

namespace kez {
namespace {

// Seconds from 0001-01-01 to 1970-01-01.
constexpr int64_t kUnixToInternal = 62135596800;
constexpr int64_t kSecondsPerDay = 86400;

// Rounds toward negative infinity where C++ division truncates toward zero: FloorDiv(-7, 2) is -4,
// because -7 / 2 is -3, the remainder is nonzero and the signs differ.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so the leap day falls last and January and February belong to
  // the previous year. Worked through for 1970-01-01: y is 1969, era 4, yoe 369, doy 306, doe
  // 135080, and 4 * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the March-based year from 0: March 1 is 0 and January 1 is 306.
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil. It moves back to the March-based count, splits off the 400-year
// era, then the year of era and day of year, and turns mp back into 1..12. The year gets one added
// for January and February.
void CivilFromDays(int64_t z, int* year, int* month, int* day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (*month <= 2));
}

// The sign comes first, then the magnitude zero-padded to width: 7 with width 2 gives "07", and -5
// with width 4 gives "-0005".
void AppendDigits(std::string* out, int64_t value, int width) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value < 0 ? -value : value);
  if (value < 0) out->push_back('-');
  for (int pad = width - static_cast<int>(end - buf); pad > 0; --pad) out->push_back('0');
  out->append(buf, end);
}

}  // namespace

Timestamp Timestamp::FromCivil(const CivilTime& c, int offset_seconds) {
  // Normalise the month first; everything below a month is plain arithmetic.
  int64_t month0 = c.month - 1;
  // Month 13 gives month0 12, so the year goes up by one and month0 becomes 0 (January). Month 0
  // gives month0 -1, the previous year and month0 11 (December).
  int64_t year = c.year + FloorDiv(month0, 12);
  month0 -= FloorDiv(month0, 12) * 12;
  // Days past the month's end are not rejected but added: day 32 of January lands on February 1.
  int64_t days = DaysFromCivil(year, month0 + 1, 1) + (c.day - 1);
  // The offset is subtracted because a wall clock at +10:00 runs ten hours ahead of UTC. Whole
  // seconds in the nanosecond part carry: 1500000000 adds one second and leaves 500000000.
  int64_t nanos = c.nanosecond;
  int64_t seconds = days * kSecondsPerDay + int64_t{c.hour} * 3600 + int64_t{c.minute} * 60 + c.second -
                    offset_seconds + FloorDiv(nanos, 1'000'000'000);
  nanos -= FloorDiv(nanos, 1'000'000'000) * 1'000'000'000;
  Timestamp t;
  t.seconds_ = seconds + kUnixToInternal;
  t.nanos_ = static_cast<int32_t>(nanos);
  t.offset_ = offset_seconds;
  return t;
}

// The offset stays 0 (UTC). Out-of-range nanos carry: nanos -1 gives one second less and
// 999999999.
Timestamp Timestamp::FromUnix(int64_t seconds, int32_t nanos) {
  Timestamp t;
  t.seconds_ = seconds + kUnixToInternal + FloorDiv(nanos, 1'000'000'000);
  t.nanos_ = static_cast<int32_t>(nanos - FloorDiv(nanos, 1'000'000'000) * 1'000'000'000);
  return t;
}

// The nanosecond count is split with FloorDiv so that clock readings before 1970 still give nanos
// in range.
Timestamp Timestamp::Now() {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return FromUnix(FloorDiv(ns, 1'000'000'000),
                  static_cast<int32_t>(ns - FloorDiv(ns, 1'000'000'000) * 1'000'000'000));
}

int64_t Timestamp::UnixSeconds() const { return seconds_ - kUnixToInternal; }

// Only the display offset changes. seconds_ and nanos_ stay as they are, so SameInstant holds with
// the original while == does not.
Timestamp Timestamp::In(int offset_seconds) const {
  Timestamp t = *this;
  t.offset_ = offset_seconds;
  return t;
}

CivilTime Timestamp::Civil() const {
  // Local seconds are UTC plus the offset. FloorDiv keeps secs in 0..86399 before 1970 too: local
  // -1 gives days -1 and secs 86399, that is 1969-12-31 23:59:59.
  int64_t local = seconds_ - kUnixToInternal + offset_;
  int64_t days = FloorDiv(local, kSecondsPerDay);
  int64_t secs = local - days * kSecondsPerDay;
  CivilTime c;
  CivilFromDays(days, &c.year, &c.month, &c.day);
  c.hour = static_cast<int>(secs / 3600);
  c.minute = static_cast<int>(secs / 60 % 60);
  c.second = static_cast<int>(secs % 60);
  c.nanosecond = nanos_;
  return c;
}

void AppendRfc3339(const Timestamp& t, std::string* out) {
  CivilTime c = t.Civil();
  AppendDigits(out, c.year, 4);
  out->push_back('-');
  AppendDigits(out, c.month, 2);
  out->push_back('-');
  AppendDigits(out, c.day, 2);
  out->push_back('T');
  AppendDigits(out, c.hour, 2);
  out->push_back(':');
  AppendDigits(out, c.minute, 2);
  out->push_back(':');
  AppendDigits(out, c.second, 2);
  // The fraction is written only when nonzero, with trailing zeros dropped: 120000000 nanoseconds
  // prints as .12.
  if (c.nanosecond != 0) {
    char frac[10];
    std::snprintf(frac, sizeof frac, "%09d", c.nanosecond);
    int len = 9;
    while (frac[len - 1] == '0') --len;
    out->push_back('.');
    out->append(frac, len);
  }
  int offset = t.OffsetSeconds();
  // A zero offset prints as Z, never +00:00.
  if (offset == 0) {
    out->push_back('Z');
    return;
  }
  out->push_back(offset < 0 ? '-' : '+');
  if (offset < 0) offset = -offset;
  // Seconds below a whole minute are dropped: an offset of 19800 prints as +05:30.
  AppendDigits(out, offset / 3600, 2);
  out->push_back(':');
  AppendDigits(out, offset / 60 % 60, 2);
}

std::string FormatRfc3339(const Timestamp& t) {
  std::string out;
  AppendRfc3339(t, &out);
  return out;
}

namespace {

// Reads exactly width ASCII digits at pos, with no sign. It fails when the text ends before pos +
// width.
bool ReadFixed(std::string_view s, size_t pos, size_t width, int* out) {
  if (pos + width > s.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// month must be 1..12; ParseRfc3339 checks that range before it calls this.
int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

bool ParseRfc3339(std::string_view s, Timestamp* out) {
  CivilTime c;
  // The year read fails by itself on text shorter than four bytes, and the size check precedes
  // s[4], so all indexing up to 18 stays in bounds. The separator may be T or t.
  if (!ReadFixed(s, 0, 4, &c.year) || s.size() < 19 || s[4] != '-' || !ReadFixed(s, 5, 2, &c.month) ||
      s[7] != '-' || !ReadFixed(s, 8, 2, &c.day) || (s[10] != 'T' && s[10] != 't') ||
      !ReadFixed(s, 11, 2, &c.hour) || s[13] != ':' || !ReadFixed(s, 14, 2, &c.minute) || s[16] != ':' ||
      !ReadFixed(s, 17, 2, &c.second)) {
    return false;
  }
  // Range checks follow the syntax checks: February 29 passes only in leap years, and a leap
  // second 60 is refused.
  if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > DaysIn(c.year, c.month) || c.hour > 23 ||
      c.minute > 59 || c.second > 59) {
    return false;
  }
  size_t pos = 19;
  // The fraction may have any number of digits, but only the first nine count, and fewer are
  // scaled up: .5 becomes 500000000 nanoseconds. A dot with no digit fails.
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    size_t start = pos;
    int64_t nanos = 0;
    int digits = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      if (digits < 9) {
        nanos = nanos * 10 + (s[pos] - '0');
        ++digits;
      }
      ++pos;
    }
    if (pos == start) return false;
    while (digits++ < 9) nanos *= 10;
    c.nanosecond = static_cast<int>(nanos);
  }
  if (pos >= s.size()) return false;  // the zone is required
  int offset = 0;
  if (s[pos] == 'Z' || s[pos] == 'z') {
    ++pos;
  } else if (s[pos] == '+' || s[pos] == '-') {
    int hh, mm;
    // A numeric zone must be exactly ±hh:mm: -05:30 gives an offset of -19800.
    if (!ReadFixed(s, pos + 1, 2, &hh) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
        !ReadFixed(s, pos + 4, 2, &mm) || hh > 23 || mm > 59) {
      return false;
    }
    offset = (hh * 3600 + mm * 60) * (s[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return false;
  }
  // Any byte after the zone makes the whole text invalid.
  if (pos != s.size()) return false;
  *out = Timestamp::FromCivil(c, offset);
  return true;
}

}  // namespace kez
