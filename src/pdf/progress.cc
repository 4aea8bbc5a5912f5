/*
 * Builds the line and its newline in one buffer, writes it with a single fwrite and flushes it at
 * once.
 */
#include "pdf/progress.h"

#include <cstdio>
#include <string>

namespace kez::pdf {

void PrintProgress(std::string_view line) {
  std::string whole(line);
  whole.push_back('\n');
  std::fwrite(whole.data(), 1, whole.size(), stdout);
  std::fflush(stdout);
}

}  // namespace kez::pdf
