// The company logo as decoded pixels, read once per path and kept for the
// life of the process, so a paper does not decode the PNG again. Safe from
// any thread; the images handed out are never changed.
#pragma once

#include <memory>
#include <string>

#include "pdf/png_image.h"

namespace kez::papers {

// The decoded PNG at `path`, or null when there is no such readable image
// (`why`, when given, receives the reason). A path that failed is tried
// again on the next call, so a logo put in place later is picked up.
std::shared_ptr<const pdf::PngImage> CachedLogo(const std::string& path, std::string* why = nullptr);

}  // namespace kez::papers
