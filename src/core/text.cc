/*
 * The out-of-line ASCII helpers: lowering a whole string, case-insensitive equality, trimming by a
 * byte set and HTML escaping. Each works byte by byte, so UTF-8 sequences pass through unchanged.
 */
#include "core/text.h"

namespace kez {

std::string ToLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ToLowerAscii(c);
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Folding ASCII letters never changes the length, so texts of different sizes can never be
  // equal.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) return false;
  }
  return true;
}

std::string_view TrimLeft(std::string_view s, std::string_view set) {
  size_t start = s.find_first_not_of(set);
  // When every byte is in the set, or s is empty, the result is an empty view rather than s.
  return start == std::string_view::npos ? std::string_view() : s.substr(start);
}

std::string_view TrimRight(std::string_view s, std::string_view set) {
  size_t end = s.find_last_not_of(set);
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

// The left trim runs first; an all-blank input is already empty there, and TrimRight keeps it
// empty.
std::string_view Trim(std::string_view s, std::string_view set) { return TrimRight(TrimLeft(s, set), set); }

std::string HtmlEscape(std::string_view text) {
  std::string out;
  // The input size is only a lower bound: each escaped byte adds three or four bytes.
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace kez
