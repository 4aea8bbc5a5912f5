/*
 * Reads a TrueType file whole and builds a 65,536-entry table from each Basic Multilingual Plane
 * character to its glyph, using the format-4 subtables of the character map. Every field is read
 * through U16 and U32, which give zero for bytes past the end of the file. DefaultFace loads one
 * face per process, and PrintableText uses its coverage to replace characters the font cannot
 * draw.
 */
#include "papers/font_face.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "core/utf8.h"

namespace kez::papers {
namespace {

// Big-endian, as TrueType stores its numbers.
uint32_t U16(std::string_view b, size_t at) {
  if (at + 2 > b.size()) return 0;
  return (static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 8) | static_cast<uint8_t>(b[at + 1]);
}

uint32_t U32(std::string_view b, size_t at) { return (U16(b, at) << 16) | U16(b, at + 2); }

// The offset of a table of the font, or 0 when it has none.
size_t TableOffset(std::string_view font, std::string_view tag) {
  // The table count sits at offset 4 of the header; 16-byte records start at 12, with the tag
  // first and the offset at byte 8.
  const uint32_t tables = U16(font, 4);
  for (uint32_t i = 0; i < tables; ++i) {
    const size_t record = 12 + static_cast<size_t>(i) * 16;
    if (record + 16 > font.size()) return 0;
    if (font.substr(record, 4) == tag) return U32(font, record + 8);
  }
  return 0;
}

// The glyphs of the characters of a format-4 subtable (segments of the BMP).
void ReadFormat4(std::string_view font, size_t table, std::vector<uint16_t>& glyphs) {
  // Twice the segment count is stored at +6. End codes follow at +14, then a 2-byte pad, then
  // start codes, deltas and range offsets, with one 16-bit value per segment in each array.
  const size_t segments = U16(font, table + 6) / 2;
  const size_t ends = table + 14;
  const size_t starts = ends + segments * 2 + 2;
  const size_t deltas = starts + segments * 2;
  const size_t range_offsets = deltas + segments * 2;
  for (size_t i = 0; i < segments; ++i) {
    const uint32_t end = U16(font, ends + i * 2);
    const uint32_t start = U16(font, starts + i * 2);
    const uint32_t delta = U16(font, deltas + i * 2);
    const size_t range_at = range_offsets + i * 2;
    const uint32_t range_offset = U16(font, range_at);
    for (uint32_t c = start; c <= end && c <= 0xFFFF; ++c) {
      uint32_t glyph = 0;
      if (range_offset == 0) {
        // Delta arithmetic is modulo 65536: for 0x41 and a delta of 0xFFE3, (0x41 + 0xFFE3) &
        // 0xFFFF = 0x24.
        glyph = (c + delta) & 0xFFFF;
      } else {
        // A non-zero range offset counts in bytes from the offset's own position, then steps two
        // bytes per character into the glyph array.
        const uint32_t id = U16(font, range_at + range_offset + (c - start) * 2);
        glyph = id == 0 ? 0 : (id + delta) & 0xFFFF;
      }
      // Glyph 0 means no glyph, so it never overwrites a mapping found earlier.
      if (glyph != 0) glyphs[c] = static_cast<uint16_t>(glyph);
    }
  }
}

}  // namespace

Result<FontFace> FontFace::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {{}, Error("cannot read the font file " + path)};
  const std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FontFace face;
  face.path_ = path;
  const size_t cmap = TableOffset(font, "cmap");
  if (cmap == 0) return {{}, Error("the font file " + path + " has no character map")};
  // The 8-byte subtable records follow the cmap header's count. Only Unicode ones (platform 0, or
  // platform 3 encoding 1) in format 4 are read, so nothing past U+FFFF is mapped here.
  const uint32_t subtables = U16(font, cmap + 2);
  for (uint32_t i = 0; i < subtables; ++i) {
    const size_t record = cmap + 4 + static_cast<size_t>(i) * 8;
    const uint32_t platform = U16(font, record);
    const uint32_t encoding = U16(font, record + 2);
    const size_t table = cmap + U32(font, record + 4);
    const bool unicode = platform == 0 || (platform == 3 && encoding == 1);
    if (unicode && U16(font, table) == 4) ReadFormat4(font, table, face.glyphs_);
  }
  // A font whose maps yield no character at all is refused.
  if (std::all_of(face.glyphs_.begin(), face.glyphs_.end(), [](uint16_t g) { return g == 0; }))
    return {{}, Error("the font file " + path + " maps no Unicode character")};
  return {std::move(face), {}};
}

const Result<FontFace>& DefaultFace() {
  // A function-local static is initialised once, even when first calls run concurrently; the same
  // result, face or error, is returned after that.
  static const Result<FontFace> kFace = FontFace::Load(kDefaultFontPath);
  return kFace;
}

std::string PrintableText(std::string_view utf8, const FontFace& face, std::vector<char32_t>* missing) {
  std::string out;
  out.reserve(utf8.size());
  // A face without U+FFFD falls back to '?'.
  const char32_t replacement = face.Covers(kReplacementChar) ? kReplacementChar : U'?';
  while (!utf8.empty()) {
    const Rune rune = DecodeRune(utf8);
    utf8.remove_prefix(rune.size);
    char32_t c = rune.value;
    if (!IsValidRune(rune)) {
      // Malformed input is reported as the replacement character itself.
      if (missing != nullptr) missing->push_back(kReplacementChar);
      c = replacement;
    } else if (c == U'\n') {
      // kept: the layout breaks lines there
    } else if (c < 0x20 || c == 0x7F) {
      // Other control characters become a space and are not reported.
      c = U' ';
    } else if (!face.Covers(c)) {
      if (missing != nullptr) missing->push_back(c);
      c = replacement;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      AppendUtf8(c, &out);
    }
  }
  return out;
}

}  // namespace kez::papers
