#include "papers/logo.h"

#include <map>
#include <mutex>

namespace kez::papers {

std::shared_ptr<const pdf::PngImage> CachedLogo(const std::string& path, std::string* why) {
  static std::mutex mu;
  static std::map<std::string, std::shared_ptr<const pdf::PngImage>> cache;
  {
    std::lock_guard lock(mu);
    if (auto it = cache.find(path); it != cache.end()) return it->second;
  }
  // Decoded outside the lock: two first requests may both decode, and one
  // result is kept.
  auto [png, err] = pdf::ReadPng(path);
  if (!err.ok()) {
    if (why != nullptr) *why = err.message();
    return nullptr;
  }
  auto image = std::make_shared<const pdf::PngImage>(std::move(png));
  std::lock_guard lock(mu);
  return cache.emplace(path, std::move(image)).first->second;
}

}  // namespace kez::papers
