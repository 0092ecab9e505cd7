/*
 * Turns a clock reading into a signed count of seconds from 1970 and back, by way of a day number
 * and the seconds within that day. AddSeconds goes through both directions, so the two day
 * conversions must stay exact inverses.
 */
#include "platform/clock_reading.h"

namespace queldran {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Days since 1 January 1970 of a civil date, and back (Howard Hinnant's
// algorithms, exact for every year a reading can hold).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count to the year before, which puts the leap day last: 1 January 1970
  // gives y 1969, doy 306, doe 135080 and day 0.
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int64_t* m, int64_t* d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp + (mp < 10 ? 3 : -9);
  *y = yoe + era * 400 + (*m <= 2);
}

}  // namespace

int64_t ReadingSeconds(const ClockReading& r) {
  return DaysFromCivil(r.year, r.month, r.day) * kSecondsPerDay +
         r.hour * 3600 + r.minute * 60 + r.second;
}

ClockReading AddSeconds(const ClockReading& c, int64_t seconds) {
  int64_t t = ReadingSeconds(c) + seconds;
  // Rounded down rather than toward zero, so that rest stays within 0..86399: t = -1 gives day -1
  // and rest 86399, 23:59:59 on 31 December 1969.
  int64_t days = t >= 0 ? t / kSecondsPerDay
                        : (t - (kSecondsPerDay - 1)) / kSecondsPerDay;
  int64_t rest = t - days * kSecondsPerDay;
  int64_t y, m, d;
  CivilFromDays(days, &y, &m, &d);
  ClockReading r;
  r.year = static_cast<uint16_t>(y);
  r.month = static_cast<uint8_t>(m);
  r.day = static_cast<uint8_t>(d);
  // 1 January 1970 was a Thursday.
  r.dayOfWeek = static_cast<uint8_t>(((days % 7) + 11) % 7);
  r.hour = static_cast<uint8_t>(rest / 3600);
  r.minute = static_cast<uint8_t>(rest / 60 % 60);
  r.second = static_cast<uint8_t>(rest % 60);
  return r;
}

}  // namespace queldran
