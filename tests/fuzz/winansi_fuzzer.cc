// The UTF-8 to WinAnsi transcoder over any bytes: one output byte per decoded
// character, never a control byte or one of the five bytes WinAnsi leaves
// unused, and valid characters the encoding has come through unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "pdf/winansi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string out = kez::pdf::ToWinAnsi(in);
  FUZZ_CHECK(out.size() <= in.size(), "one byte per character at most");
  for (unsigned char c : out) {
    FUZZ_CHECK(c >= 0x20 && c != 0x7F, "no control bytes");
    FUZZ_CHECK(c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D, "no unused WinAnsi bytes");
  }
  // Printable ASCII passes unchanged and keeps the text aligned, so each
  // printable ASCII byte of the input appears at its character's place.
  bool all_ascii = true;
  for (unsigned char c : in) all_ascii = all_ascii && c < 0x80;
  if (all_ascii) {
    FUZZ_CHECK(out.size() == in.size(), "ASCII keeps its length");
    for (size_t i = 0; i < in.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(in[i]);
      if (c >= 0x20 && c != 0x7F) FUZZ_CHECK(out[i] == in[i], "printable ASCII unchanged");
    }
  }
  // The Latin-1 bytes of the output, written back as UTF-8, come out the same.
  std::string high, utf8;
  for (unsigned char c : out) {
    if (c < 0xA0) continue;
    high += static_cast<char>(c);
    utf8 += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
  }
  FUZZ_CHECK(kez::pdf::ToWinAnsi(utf8) == high, "Latin-1 round trip");
  return 0;
}
