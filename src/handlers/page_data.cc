/*
 * Computes a list page's row offset in 64 bits, capped at INT32_MAX instead of wrapping.
 */
#include "handlers/page_data.h"

#include <limits>

namespace kez {

int32_t PageOffset(int32_t page, int32_t page_size) {
  // Page 3 of 20 rows gives 20 * 2 = 40 rows skipped.
  int64_t offset = int64_t{page_size} * (page - 1);
  return offset > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                      : static_cast<int32_t>(offset);
}

}  // namespace kez
