// The URL-encoded form reader and the media-type parser. The input is three
// lines: the Content-Type, the query string, then the body. The pairs read,
// encoded again, read back the same; a cap on their number keeps the first.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "http/form.h"

namespace {

std::string_view NextLine(std::string_view* rest) {
  size_t nl = rest->find('\n');
  std::string_view line = rest->substr(0, nl);
  *rest = nl == std::string_view::npos ? std::string_view() : rest->substr(nl + 1);
  return line;
}

std::string Encode(std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::string_view content_type = NextLine(&rest);
  std::string_view query = NextLine(&rest);

  std::string error;
  if (auto media = kez::http::ParseMediaType(content_type, &error)) {
    FUZZ_CHECK(!media->type.empty(), "a parsed media type has a type");
    for (char c : media->type) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'), "media type is lower case");
  }

  kez::http::Request req;
  req.method = "POST";
  req.headers.Add("Content-Type", content_type);
  req.raw_query = std::string(query);
  req.body = std::string(rest);
  kez::http::Form form;
  (void)form.Parse(req);
  (void)form.Get("name");
  (void)kez::http::QueryValue(req, "page");

  error.clear();
  kez::http::Values values = kez::http::ParseQuery(rest, &error);
  std::string again;
  for (const auto& [k, v] : values) {
    if (!again.empty()) again += '&';
    again += Encode(k) + "=" + Encode(v);
  }
  std::string again_error;
  kez::http::Values reread = kez::http::ParseQuery(again, &again_error);
  FUZZ_CHECK(again_error.empty(), "encoded pairs read without error");
  FUZZ_CHECK(reread == values, "encoded pairs read back the same");

  // A cap on the number of pairs keeps the first ones, and says so when it cut any.
  size_t cap = content_type.size() % 8;
  std::string capped_error;
  kez::http::Values capped = kez::http::ParseQuery(rest, &capped_error, cap);
  FUZZ_CHECK(capped.size() == std::min(cap, values.size()) &&
                 std::equal(capped.begin(), capped.end(), values.begin()),
             "a capped read keeps the first pairs");
  FUZZ_CHECK(values.size() <= cap || !capped_error.empty(), "cutting pairs is an error");
  return 0;
}
