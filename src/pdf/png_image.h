// Reads a PNG file into 8-bit RGB samples and, when the image has
// transparency, a separate 8-bit alpha plane: the form the PDF writer embeds.
// libpng's errors come back as an Error value; nothing throws or aborts, and
// a damaged file is no worse than a missing one. Safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"

namespace kez::pdf {

struct PngImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;    // width * height * 3, rows top to bottom
  std::vector<uint8_t> alpha;  // width * height, or empty when fully opaque
};

// The file is read as PNG whatever its name. Images beyond 100 million
// pixels are refused rather than allocated.
Result<PngImage> ReadPng(const std::string& path);

}  // namespace kez::pdf
