/*
 * Rejects text that is not valid UTF-8, or that is longer than max_chars as Utf8Length counts it
 * when max_chars is nonzero, as Invalid on that field.
 */
#include "sales/input_checks.h"

#include "core/utf8.h"

namespace kez::sales {

Problem CheckText(const char* field, const std::string& text, size_t max_chars) {
  if (!IsValidUtf8(text)) return Invalid(field, std::string(field) + ": the text is not valid UTF-8");
  if (max_chars > 0 && Utf8Length(text) > max_chars) {
    return Invalid(field, std::string(field) + ": at most " + std::to_string(max_chars) + " characters");
  }
  return {};
}

}  // namespace kez::sales
