// The real operating-system calls that need no display: clock, version, libraries,
// cursor count, saver flag, and the message box's fallback without a display.

#include "tests/win32/support/TempDir.h"
#include "vcl/app/Application.h"
#include "win32/Clock.h"
#include "win32/Library.h"
#include "win32/LinuxWin32.h"
#include "win32/XPixelFormat.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace {

// Brackets the call between two direct clock readings. The differences are unsigned and wrap at 32
// bits, so they stay right when the millisecond count overflows, while a reading on the wrong side
// of its bracket becomes a huge number and fails.
TEST(Clock, TimeGetTimeIsTheMonotonicClockInMilliseconds) {
    TLinuxWin32 win32(Application);
    timespec before{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    const DWORD now = win32.timeGetTime();
    timespec after{};
    clock_gettime(CLOCK_MONOTONIC, &after);
    const auto ms = [](const timespec& t) {
        return DWORD(uint64_t(t.tv_sec) * 1000u + uint64_t(t.tv_nsec) / 1000000u);
    };
    // The limit is the difference in whole seconds plus one, which is at least the real gap: from
    // 5.2 s to 5.9 s it allows 1000 ms for 700.
    EXPECT_LE(DWORD(now - ms(before)), DWORD(after.tv_sec - before.tv_sec + 1) * 1000u);
    EXPECT_LE(DWORD(ms(after) - now), DWORD(after.tv_sec - before.tv_sec + 1) * 1000u);
    // One millisecond backwards would wrap to 4294967295, far above the limit.
    EXPECT_LE(DWORD(win32.timeGetTime() - now), 60000u); // never runs backwards
}

// Turns the broken-down local time back into a time_t and checks that it falls between two
// readings of the C library's clock.
TEST(Clock, LocalTimeMatchesTheCLibrary) {
    TLinuxWin32 win32(Application);
    SYSTEMTIME t;
    const std::time_t before = std::time(nullptr);
    win32.GetLocalTime(&t);
    const std::time_t after = std::time(nullptr);
    std::tm parts{};
    // tm counts years from 1900 and months from 0, while SYSTEMTIME holds the full year and months
    // from 1.
    parts.tm_year = t.wYear - 1900;
    parts.tm_mon = t.wMonth - 1;
    parts.tm_mday = t.wDay;
    parts.tm_hour = t.wHour;
    parts.tm_min = t.wMinute;
    parts.tm_sec = t.wSecond;
    // A negative value makes mktime work out for itself whether daylight saving time applies.
    parts.tm_isdst = -1;
    const std::time_t back = std::mktime(&parts);
    EXPECT_GE(back, before - 1);
    EXPECT_LE(back, after);
    // mktime ignores the weekday it is given and fills in the right one, so this comparison has to
    // come after the call.
    EXPECT_EQ(t.wDayOfWeek, parts.tm_wday);
    EXPECT_LT(t.wMilliseconds, 1000);
    win32.GetLocalTime(nullptr); // tolerated
}

// Missing parts count as 0, and text after the numbers is ignored, as is a fourth number. A number
// too large for a DWORD sticks at the maximum without stopping the parse: 99999999999.2 still
// gives minor 2.
TEST(Version, KernelReleaseSplitsIntoNumbers) {
    struct TCase {
        const char* Release;
        DWORD Major, Minor, Build;
    };
    const TCase cases[] = {{"6.1.0-13-amd64", 6, 1, 0},
                           {"5.15.133.1-microsoft", 5, 15, 133},
                           {"4.19", 4, 19, 0},
                           {"7", 7, 0, 0},
                           {"", 0, 0, 0},
                           {"abc", 0, 0, 0},
                           {"99999999999.2", 0xFFFFFFFFu, 2, 0}};
    for (const TCase& c : cases) {
        const TKernelVersion v = ParseKernelRelease(c.Release);
        EXPECT_EQ(v.Major, c.Major) << c.Release;
        EXPECT_EQ(v.Minor, c.Minor) << c.Release;
        EXPECT_EQ(v.Build, c.Build) << c.Release;
    }
}

TEST(Version, ReportsTheNtPlatformOnlyForTheRightRecordSize) {
    TLinuxWin32 win32(Application);
    OSVERSIONINFOA info;
    info.dwOSVersionInfoSize = OSVERSIONINFOA_SIZE;
    ASSERT_EQ(win32.GetVersionExA(&info), TRUE);
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    // Compared with the running kernel rather than a constant, so the result does not depend on
    // the machine.
    EXPECT_EQ(info.dwMajorVersion, ParseKernelRelease(names.release).Major);

    OSVERSIONINFOA wrong;
    wrong.dwOSVersionInfoSize = 156;
    EXPECT_EQ(win32.GetVersionExA(&wrong), FALSE);
    // A record that was filled in would hold VER_PLATFORM_WIN32_NT here, so 0 shows that the
    // refused call did not report a platform.
    EXPECT_EQ(wrong.dwPlatformId, 0u);
    EXPECT_EQ(win32.GetVersionExA(nullptr), FALSE);
}

// The program's folder comes first in the list and an empty folder is left out, rather than giving
// a path at the root. A name with a slash is taken as it stands, and an empty name gives no
// candidates.
TEST(Library, BareNamesAreLookedForOnlyBesideTheProgramAndInTheLibraryFolder) {
    EXPECT_EQ(LibraryCandidates("MPR.DLL", "/opt/o/bin", "/usr/lib/o"),
              (std::vector<std::string>{"/opt/o/bin/MPR.DLL", "/usr/lib/o/MPR.DLL"}));
    EXPECT_EQ(LibraryCandidates("libx.so", "", "/usr/lib/o"),
              (std::vector<std::string>{"/usr/lib/o/libx.so"}));
    EXPECT_EQ(LibraryCandidates("./libx.so", "/a", "/b"), (std::vector<std::string>{"./libx.so"}));
    EXPECT_EQ(LibraryCandidates("/abs/libx.so", "/a", "/b"),
              (std::vector<std::string>{"/abs/libx.so"}));
    EXPECT_TRUE(LibraryCandidates("", "/a", "/b").empty());
}

TEST(Library, PasswordProvidersDoNotExist) {
    TLinuxWin32 win32(Application);
    EXPECT_EQ(win32.LoadLibraryA("MPR.DLL"), nullptr);
    EXPECT_EQ(win32.LoadLibraryA("PASSWORD.CPL"), nullptr);
    EXPECT_EQ(win32.LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(win32.GetProcAddress(nullptr, "PwdChangePasswordA"), nullptr);
    EXPECT_EQ(win32.FreeLibrary(nullptr), FALSE);
}

using TAnswer = int (*)(int);

// Calling the entry point proves more than a non-null address: the module returns x * 2 + 1, so 20
// gives 41. The pointer must not be used once FreeLibrary has unloaded the module.
TEST(Library, LoadsBesideTheProgramByBareNameAndFindsEntryPoints) {
    TLinuxWin32 win32(Application);
    // The test module is built next to this test program.
    HMODULE module = win32.LoadLibraryA(TEST_MODULE_NAME);
    ASSERT_NE(module, nullptr);
    auto answer = reinterpret_cast<TAnswer>(win32.GetProcAddress(module, "OstrelleTestAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(20), 41);
    EXPECT_EQ(win32.GetProcAddress(module, "NoSuchEntry"), nullptr);
    EXPECT_EQ(win32.FreeLibrary(module), TRUE);
}

// The copy gets a name of its own inside a fresh folder, so only the LibraryDir option can lead to
// it. dir is declared first and therefore outlives the objects that load from it.
TEST(Library, LoadsFromTheInstallFolder) {
    TTempDir dir;
    std::filesystem::copy_file(TEST_MODULE_PATH, dir.File("libostrelle-probe.so"));
    TLinuxWin32::TOptions options;
    options.LibraryDir = dir.Path().string();
    TLinuxWin32 win32(Application, options);
    HMODULE module = win32.LoadLibraryA("libostrelle-probe.so");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(win32.GetProcAddress(module, "OstrelleTestAnswer"), nullptr);
    win32.FreeLibrary(module);
    TLinuxWin32 elsewhere(Application); // the default folder does not have it
    EXPECT_EQ(elsewhere.LoadLibraryA("libostrelle-probe.so"), nullptr);
}

// The count starts at 0 and each call returns the new value, which may go below zero or above one.
TEST(Cursor, CountsLikeADisplayCounter) {
    TLinuxWin32 win32(Application);
    EXPECT_EQ(win32.ShowCursor(FALSE), -1);
    EXPECT_EQ(win32.ShowCursor(FALSE), -2);
    EXPECT_EQ(win32.ShowCursor(TRUE), -1);
    EXPECT_EQ(win32.ShowCursor(TRUE), 0);
    EXPECT_EQ(win32.ShowCursor(TRUE), 1);
    EXPECT_EQ(win32.ShowCursor(7), 2); // any non-zero shows
}

TEST(SaverFlag, ReportsThePreviousStateAndGrabsTheKeyboardWhileSet) {
    TLinuxWin32 win32(Application);
    // 99 is neither TRUE nor FALSE, so the checks can tell whether the call wrote to it.
    UINT scratch = 99;
    EXPECT_EQ(win32.SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, &scratch, 0), TRUE);
    EXPECT_EQ(scratch, UINT(FALSE));
    EXPECT_TRUE(Application.KeyboardGrab());
    EXPECT_EQ(win32.SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, &scratch, 0), TRUE);
    EXPECT_EQ(scratch, UINT(TRUE));
    // The state is a flag and not a count: one FALSE ends the keyboard grab although TRUE was set
    // twice. It also leaves the shared Application without a grab for later tests.
    EXPECT_EQ(win32.SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, &scratch, 0), TRUE);
    EXPECT_EQ(scratch, UINT(TRUE));
    EXPECT_FALSE(Application.KeyboardGrab());
    EXPECT_EQ(win32.SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0), TRUE);

    scratch = 99;
    // An action that is not handled returns FALSE and leaves the output value alone.
    EXPECT_EQ(win32.SystemParametersInfoA(17, TRUE, &scratch, 0), FALSE);
    EXPECT_EQ(scratch, 99u);
}

TEST(MessageBox, WithoutADisplayTheMessageGoesToStandardError) {
    const char* old = std::getenv("DISPLAY");
    // Copied because changing the environment can invalidate the pointer from getenv.
    const std::string saved = old ? old : "";
    unsetenv("DISPLAY");
    TLinuxWin32 win32(Application);
    testing::internal::CaptureStderr();
    const int answer = win32.MessageBoxA(1234, "MPR.DLL not found: cannot change password.",
                                         "Screen saver", MB_OK);
    const std::string printed = testing::internal::GetCapturedStderr();
    // Restored before the checks, and only if it was set, so that an unset DISPLAY does not turn
    // into an empty one.
    if (old) setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(printed, "Screen saver: MPR.DLL not found: cannot change password.\n");
}

// Encode moves each 8-bit channel to the place its mask gives, so swapping the red and blue masks
// turns 0x123456 into 0x563412.
TEST(XPixelFormat, ConvertsBetweenColoursAndPixels) {
    const TXPixelFormat rgb888(0xFF0000, 0x00FF00, 0x0000FF);
    ASSERT_TRUE(rgb888.Valid());
    EXPECT_EQ(rgb888.Encode(0x12, 0x34, 0x56), 0x123456ul);
    uint8_t r, g, b;
    rgb888.Decode(0xABCDEF, r, g, b);
    EXPECT_EQ(r, 0xAB);
    EXPECT_EQ(g, 0xCD);
    EXPECT_EQ(b, 0xEF);

    const TXPixelFormat bgr888(0x0000FF, 0x00FF00, 0xFF0000);
    EXPECT_EQ(bgr888.Encode(0x12, 0x34, 0x56), 0x563412ul);

    const TXPixelFormat rgb565(0xF800, 0x07E0, 0x001F);
    ASSERT_TRUE(rgb565.Valid());
    EXPECT_EQ(rgb565.Encode(255, 255, 255), 0xFFFFul);
    EXPECT_EQ(rgb565.Encode(0, 0, 0), 0ul);
    // A full 5-bit or 6-bit field has to widen to 255; a plain shift would give 248 for 31 and 252
    // for 63.
    rgb565.Decode(0xFFFF, r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 255);

    EXPECT_FALSE(TXPixelFormat(0, 0xFF00, 0xFF).Valid());
    // The red mask has a gap between its bits, and it also overlaps the green one.
    EXPECT_FALSE(TXPixelFormat(0xF0F000, 0xFF00, 0xFF).Valid());
}

} // namespace
