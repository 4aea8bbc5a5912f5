// The nullable values of records: a value with a validity flag, NULL in the
// database when not valid. Plain copyable values.
#pragma once

#include <cstdint>
#include <string>

#include "core/timestamp.h"

namespace kez {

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

}  // namespace kez
