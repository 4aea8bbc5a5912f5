// An untyped column value, for results whose columns have no fixed type.
#pragma once

#include <string>

namespace kez {

// A column taken exactly as the database returned it: its text bytes, or
// nothing (Valid false) for NULL. Numbers and dates arrive as their text.
struct RawValue {
  std::string Bytes;
  bool Valid = false;
  friend bool operator==(const RawValue&, const RawValue&) = default;
};

}  // namespace kez
