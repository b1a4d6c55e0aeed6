#pragma once
// The clock's pure parts: the time of day as a class-library date-time value and the
// eight-character text drawn each tick.

#include "win32/Win32.h"

#include <cstdint>
#include <cstdio>

constexpr int32_t ClockTextSize = 9; // "hh:mm:ss" and the terminating zero

// The time-of-day part of a date-time value: the fraction of a day, date part zero.
inline double TimeOfDayValue(const SYSTEMTIME& time) {
    const double milliseconds =
        ((double(time.wHour) * 60.0 + double(time.wMinute)) * 60.0 + double(time.wSecond)) *
            1000.0 +
        double(time.wMilliseconds);
    return milliseconds / 86400000.0;
}

// "hh:mm:ss", two digits each, zero-padded; returns the text's length, 8. A field out of its
// range (never given by the clock) shows its last two digits rather than overrun the buffer.
inline int32_t FormatClock(uint16_t hour, uint16_t minute, uint16_t second,
                           char (&text)[ClockTextSize]) {
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned(hour % 100u),
                  unsigned(minute % 100u), unsigned(second % 100u));
    return ClockTextSize - 1;
}
