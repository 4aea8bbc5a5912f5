// The font the papers print in (DejaVu Sans from Debian's fonts-dejavu-core)
// and which characters it can draw. The file is read and its character map
// parsed once per process; the face is then shared, read-only, by every
// thread. libharu embeds the font from the file itself (its 2.3 interface
// loads TrueType from a path only), so the path travels with the face.
//
// Text that reaches the page goes through PrintableText first: a character
// the font cannot draw becomes a visible U+FFFD box instead of vanishing, and
// the caller learns which characters those were, to log them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace kez::papers {

inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontFace {
 public:
  // Reads the TrueType file at `path` and its Unicode character map.
  static Result<FontFace> Load(const std::string& path);

  const std::string& path() const { return path_; }
  // Whether the font has a glyph for `c`. The embedding addresses glyphs by
  // 16-bit codes, so characters past U+FFFF are never covered.
  bool Covers(char32_t c) const { return c <= 0xFFFF && glyphs_[c] != 0; }
  // The glyph of each character of the Basic Multilingual Plane (0: none).
  const std::vector<uint16_t>& glyphs() const { return glyphs_; }

 private:
  std::string path_;
  std::vector<uint16_t> glyphs_ = std::vector<uint16_t>(0x10000, 0);
};

// The face of kDefaultFontPath, loaded on first use; thread-safe. An error
// when the font is not installed (the message names the file).
const Result<FontFace>& DefaultFace();

// `utf8` made safe to draw: malformed bytes and characters the face cannot
// draw become U+FFFD, control characters other than a line feed become a
// blank. Each replaced character is added to `missing` (malformed bytes as
// U+FFFD), when given.
std::string PrintableText(std::string_view utf8, const FontFace& face, std::vector<char32_t>* missing);

}  // namespace kez::papers
