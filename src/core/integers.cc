/*
 * Parses signed decimal text by accumulating an unsigned magnitude with an overflow check on each
 * digit, then applying the sign. The other parsers build on ParseInt64: ParseID refuses values
 * outside 32 bits, while the saturating versions clamp them to the range's ends.
 */
#include "core/integers.h"

#include <limits>

namespace kez {

std::optional<int64_t> ParseInt64(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  // A negative number's magnitude may reach 2^63, one more than the largest positive int64_t.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Refuses before value*10+digit passes limit: for "9223372036854775808", value
    // 922337203685477580 with digit 8 exceeds (limit-8)/10 = 922337203685477579.
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (negative)
    return value == (uint64_t{1} << 63) ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(value);
  return static_cast<int64_t>(value);
}

std::optional<int64_t> ParseInt64Saturating(std::string_view text) {
  if (auto v = ParseInt64(text)) return v;
  // Reached only when ParseInt64 refused; if the syntax is still valid, the number was too large,
  // so it saturates by its sign.
  bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  // A lone sign or any non-digit stays refused.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

std::optional<int32_t> ParseID(std::string_view text) {
  auto v = ParseInt64(text);
  // Out-of-range values are refused rather than narrowed.
  if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(*v);
}

std::optional<int32_t> ParseInt32Saturating(std::string_view text) {
  auto v = ParseInt64(text);
  if (!v) return std::nullopt;
  // Clamps instead of refusing, so "99999999999" gives INT32_MAX.
  if (*v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (*v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(*v);
}

}  // namespace kez
