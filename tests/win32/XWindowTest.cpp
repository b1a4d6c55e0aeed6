// Foreign windows through Xlib under a private Xvfb: visibility and existence of any window
// id (bogus ones included, without the process dying), and a device context that draws
// into a window this test made, read back with XGetImage.

#include "tests/win32/support/XvfbServer.h"
#include "win32/LinuxWin32.h"
#include "win32/XWindowDC.h"
#include "win32/fake/FakeWindowApplication.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// One Xvfb serves the whole suite, while each test gets its own display connection and
// TLinuxWin32. If the server did not start, SetUp skips the test instead of failing it.
class XWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Server = new TXvfbServer;
        Started = Server->Start();
    }
    static void TearDownTestSuite() {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override {
        if (!Started) GTEST_SKIP() << "Xvfb could not be started";
        FDisplay = XOpenDisplay(nullptr);
        ASSERT_NE(FDisplay, nullptr);
        FWin32 = std::make_unique<TLinuxWin32>(FApplication);
    }
    // Runs after a skipped SetUp too, so both members may still be null here.
    void TearDown() override {
        FWin32.reset();
        if (FDisplay) XCloseDisplay(FDisplay);
    }

    Window MakeWindow(Window parent, int width, int height, bool map) {
        const int screen = DefaultScreen(FDisplay);
        Window w = XCreateSimpleWindow(FDisplay, parent ? parent : RootWindow(FDisplay, screen), 0,
                                       0, unsigned(width), unsigned(height), 0,
                                       BlackPixel(FDisplay, screen), WhitePixel(FDisplay, screen));
        // Events must be selected before the window is mapped; otherwise MapNotify could be missed
        // and the loop below would wait forever.
        XSelectInput(FDisplay, w, StructureNotifyMask);
        if (map) {
            XMapWindow(FDisplay, w);
            if (!parent) { // a top-level window: wait until the server has mapped it
                XEvent e;
                do XNextEvent(FDisplay, &e);
                while (e.type != MapNotify || e.xmap.window != w);
            }
        }
        // Makes the server process the requests before FWin32, which is not given FDisplay, asks
        // about the window.
        XSync(FDisplay, False);
        return w;
    }

    // The colour at (x, y) as the server holds it.
    COLORREF ServerPixel(Window w, int x, int y) {
        // The window must be viewable and the point inside it, or the server answers with an
        // error.
        XImage* image = XGetImage(FDisplay, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return CLR_INVALID;
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        // The shifts expect red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. COLORREF
        // keeps red lowest, so the value has to be rebuilt.
        return RGB(uint8_t((p >> 16) & 0xFF), uint8_t((p >> 8) & 0xFF), uint8_t(p & 0xFF));
    }

    static TXvfbServer* Server;
    static bool Started;
    Display* FDisplay = nullptr;
    // Declared before FWin32, which is constructed with it, so it is destroyed later.
    TFakeWindowApplication FApplication;
    std::unique_ptr<TLinuxWin32> FWin32;
};

TXvfbServer* XWindows::Server = nullptr;
bool XWindows::Started = false;

TEST_F(XWindows, VisibilityFollowsTheMapStateOfTheWindowAndItsAncestors) {
    const Window shown = MakeWindow(0, 50, 40, true);
    const Window hidden = MakeWindow(0, 50, 40, false);
    const Window childOfHidden = MakeWindow(hidden, 10, 10, true);
    EXPECT_EQ(FWin32->IsWindowVisible(shown), TRUE);
    EXPECT_TRUE(FWin32->WindowExists(shown));
    EXPECT_EQ(FWin32->IsWindowVisible(hidden), FALSE);
    EXPECT_TRUE(FWin32->WindowExists(hidden));
    // The child is mapped itself, but its parent is not. Mapping only the parent below must be
    // enough to make it visible.
    EXPECT_EQ(FWin32->IsWindowVisible(childOfHidden), FALSE);

    XMapWindow(FDisplay, hidden);
    XSync(FDisplay, False);
    EXPECT_EQ(FWin32->IsWindowVisible(childOfHidden), TRUE);

    XDestroyWindow(FDisplay, shown);
    XSync(FDisplay, False);
    EXPECT_EQ(FWin32->IsWindowVisible(shown), FALSE);
    EXPECT_FALSE(FWin32->WindowExists(shown));
}

// Xlib's default error handler ends the process on a bad window id, so reaching the last check
// shows that such errors are caught. One id is wider than 32 bits; cut short, it would become
// 0x23456789.
TEST_F(XWindows, BogusIdsAreNotWindowsAndDoNotEndTheProcess) {
    for (HWND bogus :
         {HWND(0), HWND(1), HWND(0x1FFFFFFF), HWND(0x123456789ull), HWND(0x1FE00001)}) {
        EXPECT_EQ(FWin32->IsWindowVisible(bogus), FALSE) << bogus;
        EXPECT_FALSE(FWin32->WindowExists(bogus)) << bogus;
        EXPECT_EQ(FWin32->GetDC(bogus), nullptr) << bogus;
    }
    // Still alive, and still answering for real windows.
    EXPECT_EQ(FWin32->IsWindowVisible(MakeWindow(0, 5, 5, true)), TRUE);
}

// Rows run from the top, three bytes a pixel without row padding. The channels vary with the
// position, so a shifted picture or swapped channels would show: (3, 2) has blue 13, green 102 and
// red 205.
TBgrImage TestImage(int width, int height) {
    TBgrImage image;
    image.Width = width;
    image.Height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            image.Pixels.push_back(uint8_t(10 + x));      // blue
            image.Pixels.push_back(uint8_t(100 + y));     // green
            image.Pixels.push_back(uint8_t(200 + x + y)); // red
        }
    return image;
}

// Repeats the formula of TestImage, so the two must change together.
COLORREF ImageColour(int x, int y) {
    return RGB(uint8_t(200 + x + y), uint8_t(100 + y), uint8_t(10 + x));
}

TEST_F(XWindows, DrawImagePutsThePictureAtItsPlaceClippedByTheWindow) {
    const Window w = MakeWindow(0, 40, 30, true);
    HDC dc = FWin32->GetDC(w);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->DrawImage(5, 6, TestImage(4, 3)), TRUE);
    // Covers columns -2 to 1 and rows 28 to 30 of a 40 by 30 window. What remains is image columns
    // 2 and 3 in rows 0 and 1, so window pixel (0, 28) shows image pixel (2, 0).
    EXPECT_EQ(dc->DrawImage(-2, 28, TestImage(4, 3)), TRUE); // hangs off two edges
    EXPECT_EQ(FWin32->ReleaseDC(w, dc), 1);

    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(ServerPixel(w, 5 + x, 6 + y), ImageColour(x, y)) << x << "," << y;
    // The columns just left and right of the first picture keep the window's white background.
    EXPECT_EQ(ServerPixel(w, 4, 6), RGB(255, 255, 255));
    EXPECT_EQ(ServerPixel(w, 9, 6), RGB(255, 255, 255));
    EXPECT_EQ(ServerPixel(w, 0, 28), ImageColour(2, 0));
    EXPECT_EQ(ServerPixel(w, 1, 29), ImageColour(3, 1));
}

TEST_F(XWindows, PixelsAndTextGoToTheWindow) {
    const Window w = MakeWindow(0, 60, 30, true);
    HDC dc = FWin32->GetDC(w);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(SetPixel(dc, 3, 4, RGB(10, 20, 30)), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(dc, 3, 4), RGB(10, 20, 30));
    // Column 60 is the first one outside a window 60 wide.
    EXPECT_EQ(SetPixel(dc, 60, 4, RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_EQ(SetPixel(dc, -1, 0, RGB(1, 2, 3)), CLR_INVALID);

    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 0, 0));
    EXPECT_EQ(TextOutA(dc, 10, 5, "Ab", 2), TRUE);
    FWin32->ReleaseDC(w, dc);
    EXPECT_EQ(ServerPixel(w, 3, 4), RGB(10, 20, 30));
    // Counts pure red pixels in a 20 by 20 box around the text. The low threshold avoids depending
    // on the exact glyph shapes.
    int red = 0;
    for (int y = 5; y < 25; ++y)
        for (int x = 10; x < 30; ++x) red += ServerPixel(w, x, y) == RGB(255, 0, 0);
    EXPECT_GT(red, 5);
}

TEST_F(XWindows, ReleasingSomethingElseIsRefused) { EXPECT_EQ(FWin32->ReleaseDC(0, nullptr), 0); }

} // namespace
