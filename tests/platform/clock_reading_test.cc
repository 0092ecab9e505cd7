/*
 * Steps clock readings by positive and negative seconds from a table, compares each field and the
 * weekday with the expected reading, and checks that ReadingSeconds measures the same step.
 */
#include "platform/clock_reading.h"

#include <gtest/gtest.h>

namespace queldran::testing {
namespace {

// Leaves dayOfWeek alone, so the weekday a case expects has to be worked out from the date.
ClockReading Reading(int year, int month, int day, int hour, int minute,
                     int second) {
  ClockReading r;
  r.year = static_cast<uint16_t>(year);
  r.month = static_cast<uint8_t>(month);
  r.day = static_cast<uint8_t>(day);
  r.hour = static_cast<uint8_t>(hour);
  r.minute = static_cast<uint8_t>(minute);
  r.second = static_cast<uint8_t>(second);
  return r;
}

TEST(ClockReadingTest, StepsOverDaysMonthsAndLeapYears) {
  struct Case {
    ClockReading from;
    int64_t seconds;
    ClockReading to;
    int dayOfWeek;  // 0 = Sunday
  };
  // 1996 and 2000 have a 29 February and 1900 has none, which tests both the century rule and its
  // exception every 400 years. One second before 1970 borrows through every field. The 365 days
  // back from 24 December 2026 cross no 29 February, so the day and month stay.
  const Case cases[] = {
      {Reading(1970, 1, 1, 0, 0, 0), 0, Reading(1970, 1, 1, 0, 0, 0), 4},
      {Reading(1995, 3, 20, 23, 59, 59), 1, Reading(1995, 3, 21, 0, 0, 0), 2},
      {Reading(1996, 2, 28, 12, 0, 0), 86400, Reading(1996, 2, 29, 12, 0, 0), 4},
      {Reading(1900, 2, 28, 12, 0, 0), 86400, Reading(1900, 3, 1, 12, 0, 0), 4},
      {Reading(2000, 2, 28, 12, 0, 0), 86400, Reading(2000, 2, 29, 12, 0, 0), 2},
      {Reading(1999, 12, 31, 23, 0, 0), 3600, Reading(2000, 1, 1, 0, 0, 0), 6},
      {Reading(1970, 1, 1, 0, 0, 0), -1, Reading(1969, 12, 31, 23, 59, 59), 3},
      {Reading(2026, 12, 24, 9, 30, 0), -86400 * 365,
       Reading(2025, 12, 24, 9, 30, 0), 3},
  };
  for (const Case& c : cases) {
    ClockReading got = AddSeconds(c.from, c.seconds);
    SCOPED_TRACE(std::to_string(c.from.year) + "-" +
                 std::to_string(c.from.month) + "-" +
                 std::to_string(c.from.day) + " + " +
                 std::to_string(c.seconds));
    EXPECT_EQ(got.year, c.to.year);
    EXPECT_EQ(got.month, c.to.month);
    EXPECT_EQ(got.day, c.to.day);
    EXPECT_EQ(got.hour, c.to.hour);
    EXPECT_EQ(got.minute, c.to.minute);
    EXPECT_EQ(got.second, c.to.second);
    EXPECT_EQ(got.dayOfWeek, c.dayOfWeek);
    EXPECT_EQ(ReadingSeconds(got) - ReadingSeconds(c.from), c.seconds);
  }
}

}  // namespace
}  // namespace queldran::testing
