/*
 * The strict UTF-8 codec. DecodeRune reads one character and AppendUtf8 writes one. IsValidUtf8
 * and Utf8Length walk a string by repeated decoding, each step moving by the decoded rune's size.
 */
#include "core/utf8.h"

#include <cstdint>

namespace kez {

Rune DecodeRune(std::string_view s) {
  if (s.empty()) return {};
  const auto lead = static_cast<uint8_t>(s[0]);
  if (lead < 0x80) return {lead, 1};
  size_t length = 0;
  char32_t c = 0;
  // Leads C0 and C1 could only start overlong two-byte forms, and F5 and above could only encode
  // values past U+10FFFF, so they fall to the error case.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07;
  } else {
    return {kReplacementChar, 1};
  }
  // A sequence cut short by the end of the text fails on its lead byte alone, so the next decode
  // starts at the following byte.
  if (length > s.size()) return {kReplacementChar, 1};
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<uint8_t>(s[k]);
    if ((next & 0xC0) != 0x80) return {kReplacementChar, 1};
    c = (c << 6) | (next & 0x3F);
  }
  // The smallest value each length may encode: E0 80 80 decodes to 0, below 0x800, and is refused
  // as overlong.
  constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return {kReplacementChar, 1};
  return {c, length};
}

void AppendUtf8(char32_t c, std::string* out) {
  // Invalid values become U+FFFD before the length is chosen, so the four-byte branch only sees
  // 0x10000..0x10FFFF.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementChar;
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool IsValidUtf8(std::string_view s) {
  while (!s.empty()) {
    Rune r = DecodeRune(s);
    if (!IsValidRune(r)) return false;
    s.remove_prefix(r.size);
  }
  return true;
}

// On malformed text each bad byte counts as one character, because DecodeRune moves on one byte
// per error.
size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  while (!s.empty()) {
    s.remove_prefix(DecodeRune(s).size);
    ++n;
  }
  return n;
}

}  // namespace kez
