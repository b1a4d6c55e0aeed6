// The test double other areas rely on: calls recorded in order, scripted answers, fake
// libraries with the test's own entry points, the clock and the cursor count.

#include "win32/fake/FakeWin32.h"

#include <gtest/gtest.h>

namespace {

// Answers TRUE for one handle alone, so a TRUE result later proves that the argument got through
// the cast pointer. The attribute makes the compiler emit the function even if it sees no use of
// it.
BOOL __attribute__((used)) AcceptPassword(HWND window) { return window == 77 ? TRUE : FALSE; }

TEST(FakeWin32, RecordsCallsInOrderWithTheirArguments) {
    TFakeWin32 win32;
    win32.MessageBoxA(1234, "Load ground image FAILED", "Screen saver", MB_OK);
    win32.PlaySoundA("SoundName", nullptr, SND_RESOURCE | SND_LOOP | SND_ASYNC);
    win32.PlaySoundA(nullptr, nullptr, 0);
    // Fatal on a mismatch, because the lines below index the calls.
    ASSERT_EQ(win32.Calls.size(), 3u);
    EXPECT_EQ(win32.Calls[0].Text(),
              "MessageBoxA(1234, Load ground image FAILED, Screen saver, 0)");
    // The flags print as one decimal number: 0x40004 | 0x8 | 0x1 = 0x4000D = 262157.
    EXPECT_EQ(win32.Calls[1].Text(), "PlaySoundA(SoundName, <null>, 262157)");
    EXPECT_EQ(win32.Calls[2].Text(), "PlaySoundA(<null>, <null>, 0)");
    EXPECT_EQ(win32.CountOf("PlaySoundA"), 2u);
    // The null name in the last call ended the loop that the call before it began.
    EXPECT_FALSE(win32.SoundPlaying());
}

TEST(FakeWin32, HandsOutScriptedLibrariesAndCountsThemOpen) {
    TFakeWin32 win32;
    win32.AddLibrary("PASSWORD.CPL",
                     {{"VerifyScreenSavePwd", reinterpret_cast<FARPROC>(&AcceptPassword)}});
    EXPECT_EQ(win32.LoadLibraryA("MPR.DLL"), nullptr);
    // The name differs in case from the one added, so the lookup must ignore case, as Windows
    // does.
    HMODULE module = win32.LoadLibraryA("password.cpl");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(win32.OpenLibraryCount(), 1);
    auto verify =
        reinterpret_cast<BOOL (*)(HWND)>(win32.GetProcAddress(module, "VerifyScreenSavePwd"));
    ASSERT_NE(verify, nullptr);
    EXPECT_EQ(verify(77), TRUE);
    EXPECT_EQ(win32.GetProcAddress(module, "Other"), nullptr);
    EXPECT_EQ(win32.FreeLibrary(module), TRUE);
    // The count must also stay at 0 here and not drop to -1.
    EXPECT_EQ(win32.FreeLibrary(module), FALSE); // not open any more
    EXPECT_EQ(win32.OpenLibraryCount(), 0);
}

TEST(FakeWin32, ClockCursorFlagAndVisibilityFollowTheScript) {
    TFakeWin32 win32;
    win32.Milliseconds = 0xFFFFFFF0u;
    win32.MillisecondsStep = 0x20;
    EXPECT_EQ(win32.timeGetTime(), 0xFFFFFFF0u);
    // Each reading returns the current value and then adds the step: 0xFFFFFFF0 + 0x20 leaves 0x10
    // in 32 bits.
    EXPECT_EQ(win32.timeGetTime(), 0x10u); // wraps like the real counter

    EXPECT_EQ(win32.ShowCursor(FALSE), -1);
    EXPECT_EQ(win32.CursorCount(), -1);

    UINT scratch = 5;
    win32.SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, &scratch, 0);
    // Starting from 5 shows that the call really wrote through the pointer.
    EXPECT_EQ(scratch, 0u);
    EXPECT_TRUE(win32.SaverRunning());

    // Answers are used up one per call; once the list is empty, a window counts as visible.
    win32.VisibleAnswers = {FALSE, FALSE};
    EXPECT_EQ(win32.IsWindowVisible(1), FALSE);
    EXPECT_EQ(win32.IsWindowVisible(1), FALSE);
    EXPECT_EQ(win32.IsWindowVisible(1), TRUE);

    OSVERSIONINFOA info;
    // Win32 callers must fill in the size before the call.
    info.dwOSVersionInfoSize = OSVERSIONINFOA_SIZE;
    win32.Version.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    EXPECT_EQ(win32.GetVersionExA(&info), TRUE);
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
}

TEST(FakeWin32, DeviceContextsKeepWhatWasDrawn) {
    TFakeWin32 win32;
    win32.WindowWidth = 10;
    win32.WindowHeight = 4;
    HDC dc = win32.GetDC(5);
    ASSERT_NE(dc, nullptr);
    TBgrImage image;
    image.Width = 3;
    image.Height = 2;
    image.Pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    EXPECT_EQ(dc->DrawImage(8, 3, image), TRUE); // partly off the window
    // Pixels are stored blue, green, red, so bytes 1, 2, 3 read back as RGB(3, 2, 1). Columns 8
    // and 9 of the last row fit; column 10 and the image's second row fall outside the 10 by 4
    // window.
    EXPECT_EQ(GetPixel(dc, 8, 3), RGB(3, 2, 1));
    EXPECT_EQ(GetPixel(dc, 9, 3), RGB(6, 5, 4));
    EXPECT_EQ(GetPixel(dc, 10, 3), CLR_INVALID);
    EXPECT_EQ(win32.ReleaseDC(5, dc), 1);
    // What was drawn can still be examined after the release, and a clipped image still counts.
    EXPECT_EQ(win32.DCOf(5)->Images.size(), 1u);
    win32.GetDCFails = true;
    EXPECT_EQ(win32.GetDC(6), nullptr);
}

TEST(FakeWin32, OnCallLetsATestActMidway) {
    TFakeWin32 win32;
    // The hook captures the fake by reference and changes its clock from inside the call.
    win32.OnCall = [&](const TFakeCall& call) {
        if (call.Name == "ShowCursor") win32.Milliseconds = 500;
    };
    win32.ShowCursor(TRUE);
    EXPECT_EQ(win32.timeGetTime(), 500u);
}

} // namespace
