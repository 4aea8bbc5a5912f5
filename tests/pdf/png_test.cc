// Reading PNG files of every colour type into RGB samples and an alpha plane,
// and refusing damaged files with an error instead of a crash.
#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "pdf/png_image.h"
#include "pdf_reader.h"

namespace kez::pdf {
namespace {

using testing::TempDir;

// Writes a one-row image with libpng's simplified interface.
void WritePng(const std::string& path, uint32_t format, const void* pixels, uint32_t width,
              const void* colormap = nullptr, uint32_t colormap_entries = 0) {
  // The simplified libpng interface is used on a zeroed png_image with only version, size, format
  // and colormap entries set. A row stride of 0 means packed rows, and the colormap is null except
  // in the colormap case.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = 1;
  image.format = format;
  image.colormap_entries = colormap_entries;
  // ASSERT_TRUE in a void helper returns only from the helper, so the calling test runs on and
  // fails later, at the read.
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, colormap)) << image.message;
}

TEST(PdfPng, EveryColourTypeBecomesRgbWithAlphaOnlyWhenTransparent) {
  TempDir dir;
  const uint8_t rgba[] = {255, 0, 0, 255, 0, 0, 255, 128};
  const uint8_t gray[] = {0, 200};
  const uint16_t linear_rgb[] = {65535, 0, 0, 0, 65535, 0};
  const uint8_t indexes[] = {1, 0};
  const uint8_t palette[] = {10, 20, 30, 40, 50, 60};
  struct Case {
    const char* name;
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> alpha;
  };
  // The second RGBA pixel is half transparent, so its alpha plane is kept as 255, 128. Gray 200
  // becomes three samples of 200, and 16-bit 65535 comes back as 255. Palette indexes 1, 0 pick
  // the second entry, then the first. Images without transparency give an empty alpha plane.
  const Case cases[] = {
      {"rgba", {255, 0, 0, 0, 0, 255}, {255, 128}},
      {"gray", {0, 0, 0, 200, 200, 200}, {}},
      {"rgb16", {255, 0, 0, 0, 255, 0}, {}},
      {"palette", {40, 50, 60, 10, 20, 30}, {}},
  };
  const std::string base = dir.str() + "/";
  WritePng(base + "rgba", PNG_FORMAT_RGBA, rgba, 2);
  WritePng(base + "gray", PNG_FORMAT_GRAY, gray, 2);
  WritePng(base + "rgb16", PNG_FORMAT_LINEAR_RGB, linear_rgb, 2);
  WritePng(base + "palette", PNG_FORMAT_RGB_COLORMAP, indexes, 2, palette, 2);
  for (const Case& c : cases) {
    auto [image, err] = ReadPng(base + c.name);
    ASSERT_TRUE(err.ok()) << c.name << ": " << err.message();
    EXPECT_EQ(image.width, 2u) << c.name;
    EXPECT_EQ(image.height, 1u) << c.name;
    EXPECT_EQ(image.rgb, c.rgb) << c.name;
    EXPECT_EQ(image.alpha, c.alpha) << c.name;
  }
}

TEST(PdfPng, DamagedOrMissingFilesAreErrors) {
  TempDir dir;
  const std::string good = dir.str() + "/good.png";
  const uint8_t gray[64] = {};
  // A 64-pixel row gives a valid file, whose bytes are then cut in half for the truncated case.
  WritePng(good, PNG_FORMAT_GRAY, gray, 64);
  std::ifstream in(good, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto write = [&](const char* name, const std::string& content) {
    std::ofstream(dir.str() + "/" + name, std::ios::binary) << content;
    return dir.str() + "/" + name;
  };
  const std::pair<std::string, const char*> cases[] = {
      {dir.str() + "/missing.png", "No such file"},
      {write("text.png", "this is not an image"), "read image"},
      {write("truncated.png", bytes.substr(0, bytes.size() / 2)), "read image"},
      {write("empty.png", ""), "read image"},
  };
  for (const auto& [path, want] : cases) {
    const Error err = ReadPng(path).error;
    EXPECT_FALSE(err.ok()) << path;
    // Each error must name the file's path and the cause: the system message for a missing file,
    // and read image for anything unreadable, including an empty file.
    EXPECT_NE(err.message().find(path), std::string::npos) << err.message();
    EXPECT_NE(err.message().find(want), std::string::npos) << err.message();
  }
}

}  // namespace
}  // namespace kez::pdf
