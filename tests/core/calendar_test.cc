// Month names for people, and nothing for a month that does not exist.
#include "core/calendar.h"

#include <gtest/gtest.h>

namespace kez {
namespace {

TEST(CalendarTest, MonthNamesAndTheirShortForms) {
  EXPECT_EQ(MonthName(1), "January");
  EXPECT_EQ(MonthName(9), "September");
  EXPECT_EQ(ShortMonthName(9), "Sep");
  EXPECT_EQ(ShortMonthName(5), "May");
  EXPECT_EQ(MonthName(12), "December");
  for (int bad : {0, 13, -1}) {
    EXPECT_EQ(MonthName(bad), "") << bad;
    EXPECT_EQ(ShortMonthName(bad), "") << bad;
  }
}

}  // namespace
}  // namespace kez
