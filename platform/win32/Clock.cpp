/*
 * Turns the kernel's clocks and release string into the records of the Win32 calls. The queries
 * share no state and can be made in any order; only the version query has two steps, uname for the
 * text and the parser for its numbers.
 */
#include "win32/Clock.h"

#include <sys/utsname.h>

#include <cstdio>
#include <ctime>

DWORD MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
    return DWORD(ms); // keeps the low 32 bits, so the counter wraps as the system's does
}

SYSTEMTIME LocalSystemTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    SYSTEMTIME t;
    t.wYear = WORD(local.tm_year + 1900);
    t.wMonth = WORD(local.tm_mon + 1);
    t.wDayOfWeek = WORD(local.tm_wday);
    t.wDay = WORD(local.tm_mday);
    t.wHour = WORD(local.tm_hour);
    t.wMinute = WORD(local.tm_min);
    t.wSecond = WORD(local.tm_sec > 59 ? 59 : local.tm_sec); // a leap second reads as :59
    t.wMilliseconds = WORD(now.tv_nsec / 1000000);
    return t;
}

TKernelVersion ParseKernelRelease(std::string_view release) {
    TKernelVersion version;
    // The order here is the order of the numbers in the text. Leaving the loop early keeps the
    // rest at 0: "5.15-rc2" gives 5 and 15, then stops at the dash with Build still 0.
    DWORD* parts[] = {&version.Major, &version.Minor, &version.Build};
    size_t at = 0;
    for (DWORD* part : parts) {
        if (at >= release.size() || release[at] < '0' || release[at] > '9') break;
        uint64_t value = 0;
        while (at < release.size() && release[at] >= '0' && release[at] <= '9') {
            value = value * 10 + uint64_t(release[at] - '0');
            // Clamping after each digit keeps the next multiplication within 64 bits however long
            // the run of digits is; 4294967296 reads as 4294967295.
            if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;
            ++at;
        }
        *part = DWORD(value);
        if (at >= release.size() || release[at] != '.') break;
        ++at;
    }
    return version;
}

BOOL FillVersionInfo(OSVERSIONINFOA* info) {
    if (!info || info->dwOSVersionInfoSize != OSVERSIONINFOA_SIZE) return FALSE;
    utsname names{};
    TKernelVersion version;
    // When uname fails, the numbers stay 0.
    if (uname(&names) == 0) version = ParseKernelRelease(names.release);
    info->dwMajorVersion = version.Major;
    info->dwMinorVersion = version.Minor;
    info->dwBuildNumber = version.Build;
    // As on the platform whose screen locker owns the password, the saver checks none itself.
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::snprintf(info->szCSDVersion, sizeof info->szCSDVersion, "%s", names.release);
    return TRUE;
}
