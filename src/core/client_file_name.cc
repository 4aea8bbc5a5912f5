/*
 * Undoes the browser's fakepath prefix and its three percent escapes in an uploaded file's name.
 */
#include "core/client_file_name.h"

#include "core/text.h"

namespace kez {

std::string ClientFileName(std::string_view sent) {
  constexpr std::string_view kFakePath = "c:\\fakepath\\";
  // Matched regardless of case, and only once, at the very start.
  if (sent.size() >= kFakePath.size() && EqualsIgnoreCase(sent.substr(0, kFakePath.size()), kFakePath)) {
    sent.remove_prefix(kFakePath.size());
  }
  std::string out;
  out.reserve(sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    // Needs two characters after the '%'; an escape cut short at the end, such as "a%2", is copied
    // as it is.
    if (sent[i] == '%' && i + 2 < sent.size()) {
      std::string_view code = sent.substr(i + 1, 2);
      // Only %22, %0A and %0D, in either case, are decoded; '\0' marks any other code, whose '%'
      // is copied literally.
      char c = EqualsIgnoreCase(code, "22")   ? '"'
               : EqualsIgnoreCase(code, "0a") ? '\n'
               : EqualsIgnoreCase(code, "0d") ? '\r'
                                              : '\0';
      if (c != '\0') {
        out.push_back(c);
        // Skips the two hex digits; the loop's ++i then moves past them.
        i += 2;
        continue;
      }
    }
    out.push_back(sent[i]);
  }
  return out;
}

}  // namespace kez
