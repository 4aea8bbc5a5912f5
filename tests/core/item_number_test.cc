// Item numbers as people typed them, from the two-decimal column.
#include "core/item_number.h"

#include <gtest/gtest.h>

namespace kez {
namespace {

TEST(ItemNumberAsTyped, DropsTheZerosThatTheColumnAdds) {
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {
      {"6.00", "6"},   {"6.10", "6.1"}, {"6.01", "6.01"}, {"10.00", "10"},
      {"0.50", "0.5"}, {"100", "100"},  {"-1.00", "-1"},  {"", ""},
      {"6.", "6"},     {".5", ".5"},    {"A.10", "A.10"}, {"6.10a", "6.10a"},
  };
  for (const auto& c : cases) EXPECT_EQ(ItemNumberAsTyped(c.stored), c.shown) << c.stored;
}

}  // namespace
}  // namespace kez
