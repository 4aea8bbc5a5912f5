// Progress lines of PDF generation: plain lines on standard output, without
// date or time, each written whole so that lines of concurrent generations
// never interleave.
#pragma once

#include <string_view>

namespace kez::pdf {

void PrintProgress(std::string_view line);

}  // namespace kez::pdf
