/*
 * Gathers the codings of every Transfer-Encoding field, split at commas, trimmed and lowercased,
 * and judges from them and Content-Length whether the body's end is unambiguous, returning 0 or
 * the status to refuse with.
 */
#include "http/request_parser.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace kez::http {
namespace {}  // namespace

int FramingFault(const Headers& headers) {
  std::vector<std::string> codings;
  bool present = false;
  for (const auto& [name, value] : headers.fields()) {
    if (!EqualsIgnoreCase(name, "Transfer-Encoding")) continue;
    present = true;
    std::string_view rest = value;
    while (!rest.empty()) {
      size_t comma = rest.find(',');
      std::string_view item = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      item = Trim(item);
      if (!item.empty()) codings.push_back(ToLowerAscii(item));
    }
  }
  if (!present) return 0;
  if (headers.Has("Content-Length")) return 400;
  // A value of only commas or spaces leaves the list empty and "chunked, gzip" ends in gzip, so
  // both get 400; "gzip, chunked" passes here and gets the 501 below.
  if (codings.empty() || codings.back() != "chunked") return 400;
  if (std::count(codings.begin(), codings.end(), "chunked") > 1) return 400;
  // Compressed transfer codings are not decoded here.
  if (codings.size() > 1) return 501;
  return 0;
}

}  // namespace kez::http
