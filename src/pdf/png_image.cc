#include "pdf/png_image.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace kez::pdf {
namespace {

constexpr uint64_t kMaxPixels = 100'000'000;

// Everything the decoding frame touches lives here, in the caller's frame:
// libpng leaves a failed read by longjmp, which must not skip a destructor.
struct DecodeState {
  FILE* file = nullptr;
  PngImage* image = nullptr;
  std::vector<uint8_t> rgba;
  std::vector<png_bytep> rows;
  char message[200] = {};
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<DecodeState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Returns false with state->message set when libpng gives up. Only plain
// values are made in this frame; the buffers belong to state.
bool Decode(DecodeState* state) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, OnPngError, OnPngWarning);
  if (png == nullptr) {
    std::snprintf(state->message, sizeof state->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, state->file);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (uint64_t{width} * height > kMaxPixels) png_error(png, "image too large");
  // Every colour type and depth ends up as 8-bit RGBA.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  state->rgba.resize(size_t{width} * height * 4);
  state->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) state->rows[y] = state->rgba.data() + size_t{y} * width * 4;
  png_read_image(png, state->rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  state->image->width = width;
  state->image->height = height;
  return true;
}

}  // namespace

Result<PngImage> ReadPng(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return {{}, Error("open image " + path + ": " + std::strerror(errno))};
  PngImage image;
  DecodeState state;
  state.file = file.get();
  state.image = &image;
  if (!Decode(&state)) return {{}, Error("read image " + path + ": " + state.message)};

  const size_t pixels = size_t{image.width} * image.height;
  image.rgb.resize(pixels * 3);
  bool opaque = true;
  for (size_t i = 0; i < pixels; ++i) {
    std::memcpy(&image.rgb[i * 3], &state.rgba[i * 4], 3);
    opaque = opaque && state.rgba[i * 4 + 3] == 0xFF;
  }
  if (!opaque) {
    image.alpha.resize(pixels);
    for (size_t i = 0; i < pixels; ++i) image.alpha[i] = state.rgba[i * 4 + 3];
  }
  return {std::move(image), Error()};
}

Result<std::shared_ptr<const PngImage>> ReadPngOnce(const std::string& path) {
  static std::mutex mu;
  static std::map<std::string, std::shared_ptr<const PngImage>, std::less<>> cache;
  // Kept by the whole path: a relative one names another file once the
  // working directory changes.
  std::error_code ec;
  const std::string key = std::filesystem::absolute(path, ec).string();
  if (ec) return {nullptr, Error(path + ": " + ec.message())};
  {
    std::lock_guard lock(mu);
    if (auto it = cache.find(key); it != cache.end()) return {it->second, {}};
  }
  // Decoded outside the lock: two first requests may both decode, and the
  // first result kept is the one every caller gets.
  auto [png, err] = ReadPng(path);
  if (!err.ok()) return {nullptr, err};
  auto image = std::make_shared<const PngImage>(std::move(png));
  std::lock_guard lock(mu);
  return {cache.emplace(key, std::move(image)).first->second, {}};
}

}  // namespace kez::pdf
