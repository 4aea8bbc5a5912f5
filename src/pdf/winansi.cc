#include "pdf/winansi.h"

#include <cstdint>

#include "core/utf8.h"

namespace kez::pdf {
namespace {

// Windows-1252 gives 27 of the bytes 0x80..0x9F to characters elsewhere in
// Unicode (curly quotes, dashes, the euro sign...); the other five are unused.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char ToByte(char32_t c) {
  if (c < 0x20 || c == 0x7F) return ' ';
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

std::string ToWinAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    // A malformed byte decodes to U+FFFD, which has no WinAnsi byte.
    const Rune rune = DecodeRune(utf8.substr(i));
    out.push_back(ToByte(rune.value));
    i += rune.size;
  }
  return out;
}

}  // namespace kez::pdf
