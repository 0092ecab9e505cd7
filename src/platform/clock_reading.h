// Arithmetic on clock readings: a reading as a count of seconds and back,
// on the civil calendar (proleptic Gregorian) with no time zone, so that a
// fixed test clock can step and a tool can compare two readings of the
// same local clock.
#ifndef QUELDRAN_PLATFORM_CLOCK_READING_H_
#define QUELDRAN_PLATFORM_CLOCK_READING_H_

#include <cstdint>

#include "platform/env.h"

namespace queldran {

// Seconds from 1 January 1970, 0:00:00, to `r`, both on one clock.
int64_t ReadingSeconds(const ClockReading& r);

// The reading `seconds` later (earlier when negative), its day of the week
// included.
ClockReading AddSeconds(const ClockReading& r, int64_t seconds);

}  // namespace queldran

#endif  // QUELDRAN_PLATFORM_CLOCK_READING_H_
