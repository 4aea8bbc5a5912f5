// Text for the standard PDF fonts: the documents' texts arrive as UTF-8, the
// built-in Helvetica speaks the one-byte Windows-1252 (WinAnsi) encoding.
// The conversion is total: whatever cannot be shown becomes "?", so drawing
// never fails on a text. Pure functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace kez::pdf {

// UTF-8 to WinAnsi bytes. Characters outside the encoding and malformed UTF-8
// become "?"; control characters become a blank, as the fonts have no glyph
// for them and a NUL would cut the text short in the writer.
std::string ToWinAnsi(std::string_view utf8);

}  // namespace kez::pdf
