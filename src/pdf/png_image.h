// Reads a PNG file into 8-bit RGB samples and, when the image has
// transparency, a separate 8-bit alpha plane: the form the PDF writer embeds.
// libpng's errors come back as an Error value; nothing throws or aborts, and
// a damaged file is no worse than a missing one. Safe from any thread.
#pragma once

#include <cstdint>
#include <memory>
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

// ReadPng once per path for the life of the process: the letterhead's logo
// is drawn on every printed document, and decoding it is much of a short
// document's cost. The images handed out are never changed. A path that
// failed is tried again on the next call, so a file put in place later is
// picked up.
Result<std::shared_ptr<const PngImage>> ReadPngOnce(const std::string& path);

}  // namespace kez::pdf
