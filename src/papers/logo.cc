/*
 * Hands back whatever pdf::ReadPngOnce gives for the path, copying its error message into why when
 * one is wanted.
 */
#include "papers/logo.h"

namespace kez::papers {

std::shared_ptr<const pdf::PngImage> CachedLogo(const std::string& path, std::string* why) {
  auto [image, err] = pdf::ReadPngOnce(path);
  if (!err.ok() && why != nullptr) *why = err.message();
  return image;
}

}  // namespace kez::papers
