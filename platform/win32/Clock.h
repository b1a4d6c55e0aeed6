#pragma once
// Time and version queries: the millisecond counter, the local time of day, and the
// kernel's release split into version numbers.

#include "win32/Win32.h"

#include <string_view>

// Milliseconds of the monotonic clock, truncated to 32 bits: wraps like the system counter.
DWORD MonotonicMilliseconds();

// The local date and time now, with milliseconds and the day of the week (0 = Sunday).
SYSTEMTIME LocalSystemTime();

// "6.1.0-13-amd64" -> major 6, minor 1, build 0; missing parts stay 0.
struct TKernelVersion {
    DWORD Major = 0;
    DWORD Minor = 0;
    DWORD Build = 0;
};
TKernelVersion ParseKernelRelease(std::string_view release);

// Fills a version record whose size field is OSVERSIONINFOA_SIZE; FALSE otherwise.
BOOL FillVersionInfo(OSVERSIONINFOA* info);
