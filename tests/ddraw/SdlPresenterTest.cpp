// The SDL presenter on a private Xvfb, through each of its two paths (renderer and window
// surface): the frame fitted into a window with black bars, refitted after a resize, its
// channels kept in place, the gamma ramp darkening the shown picture, and a closed window
// reported lost. The pixels are read back from the X server, as the screen shows them.

#include "ddraw/sdl/SdlPresenter.h"
#include "ddraw/pixels/FrameFit.h"
#include "x11/WindowTargets.h"

#include "tests/win32/support/XvfbServer.h"

// Before the X11 headers, whose macros (None, Bool ...) clash with its names.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The presenter as the X11 desktop makes it: a target for each window, the way path says.
std::unique_ptr<TSdlPresenter> CreateOnWindows(const std::vector<SDL_Window*>& windows,
                                               std::string& error, TSdlPresentPath path) {
    std::vector<TTargetWindow> targetWindows;
    for (SDL_Window* window : windows) targetWindows.emplace_back(window, nullptr);
    auto targets = CreateWindowTargets(std::move(targetWindows), path, error);
    return TSdlPresenter::CreateOnTargets(std::move(targets), error, path);
}

TEST(FrameFit, KeepsTheAspectAndChoosesTheFilter) {
    using enum TFrameFitMode;
    struct Case {
        int32_t Width, Height;
        TFrameFitMode Mode;
        int32_t X, Y, FitWidth, FitHeight;                   // where the frame lands
        int32_t SourceX, SourceY, SourceWidth, SourceHeight; // what of it is shown
        bool Nearest;
    };
    const Case cases[] = {
        {800, 600, Letterbox, 0, 0, 800, 600, 0, 0, 800, 600, true},
        {1024, 768, Letterbox, 0, 0, 1024, 768, 0, 0, 800, 600, false},  // 1.28x
        {1600, 1200, Letterbox, 0, 0, 1600, 1200, 0, 0, 800, 600, true}, // 2x
        {1920, 1080, Letterbox, 240, 0, 1440, 1080, 0, 0, 800, 600,
         false}, // 1.8x, bars left and right
        {2560, 1440, Letterbox, 320, 0, 1920, 1440, 0, 0, 800, 600, true}, // 2.4x
        {3840, 2160, Letterbox, 480, 0, 2880, 2160, 0, 0, 800, 600, true}, // 3.6x
        {400, 400, Letterbox, 0, 50, 400, 300, 0, 0, 800, 600,
         false}, // shrunk, bars above and below
        {0, 600, Letterbox, 0, 0, 0, 0, 0, 0, 0, 0, true},
        // Fill: the whole window; a wider one loses rows from the top of the sky only.
        {800, 600, Fill, 0, 0, 800, 600, 0, 0, 800, 600, true},
        {1600, 1200, Fill, 0, 0, 1600, 1200, 0, 0, 800, 600, true},
        {1920, 1080, Fill, 0, 0, 1920, 1080, 0, 150, 800, 450, true}, // 16:9 at 2.4x
        {1280, 720, Fill, 0, 0, 1280, 720, 0, 150, 800, 450, false},  // 16:9 at 1.6x
        {1920, 1200, Fill, 0, 0, 1920, 1200, 0, 100, 800, 500, true}, // 16:10
        {2560, 1080, Fill, 0, 0, 2560, 1080, 0, 262, 800, 338, true}, // 64:27
        {3440, 1440, Fill, 0, 0, 3440, 1440, 0, 265, 800, 335, true}, // 43:18
        // A taller window loses columns from both sides alike.
        {1280, 1024, Fill, 0, 0, 1280, 1024, 25, 0, 750, 600, false}, // 5:4
        {300, 400, Fill, 0, 0, 300, 400, 175, 0, 450, 600, false},
        {0, 600, Fill, 0, 0, 0, 0, 0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        const TFrameFit fit = FitFrame(800, 600, c.Width, c.Height, c.Mode);
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) +
                     (c.Mode == Fill ? " fill" : " letterbox"));
        EXPECT_EQ(fit.X, c.X);
        EXPECT_EQ(fit.Y, c.Y);
        EXPECT_EQ(fit.Width, c.FitWidth);
        EXPECT_EQ(fit.Height, c.FitHeight);
        EXPECT_EQ(fit.SourceX, c.SourceX);
        EXPECT_EQ(fit.SourceY, c.SourceY);
        EXPECT_EQ(fit.SourceWidth, c.SourceWidth);
        EXPECT_EQ(fit.SourceHeight, c.SourceHeight);
        EXPECT_EQ(fit.Nearest, c.Nearest);
    }
}

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

class SdlPresenterOnXvfb : public testing::TestWithParam<TSdlPresentPath> {
protected:
    static void SetUpTestSuite() {
        Server = new TXvfbServer();
        if (!Server->Start()) return; // DISPLAY now names it
        // The software renderer puts each frame on the X server before presenting returns,
        // so the read-back needs no waiting.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        VideoUp = SDL_Init(SDL_INIT_VIDEO) == 0;
        XDisplay = XOpenDisplay(Server->DisplayName().c_str());
        XSetErrorHandler(IgnoreXErrors);
    }
    static void TearDownTestSuite() {
        if (XDisplay) XCloseDisplay(XDisplay);
        // SDL stays up until the process ends: SDL_Quit would unload the X11 libraries it
        // loaded itself, and what they keep for the process's life would then show as leaks
        // from unknown code. No X call is made after the server goes.
        delete Server;
    }

    void SetUp() override {
        if (Server->DisplayName().empty() || !VideoUp || !XDisplay)
            GTEST_SKIP() << "no X display for this test";
    }

    SDL_Window* MakeWindow(int width, int height, int x = 0, int y = 0) {
        SDL_Window* window = SDL_CreateWindow("ostrelle test", x, y, width, height,
                                              SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
        EXPECT_NE(window, nullptr) << SDL_GetError();
        // Drawing before the server has mapped the window would be cleared by the map;
        // this normally takes one round trip.
        const Window id = XWindowOf(window);
        for (int tries = 0; id && tries < 200; ++tries) {
            SDL_PumpEvents();
            XWindowAttributes attributes;
            if (XGetWindowAttributes(XDisplay, id, &attributes) &&
                attributes.map_state == IsViewable)
                break;
            SDL_Delay(5);
        }
        return window;
    }

    static Window XWindowOf(SDL_Window* window) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
            return 0;
        return info.info.x11.window;
    }

    // The window's pixel as the X server holds it, 0x00RRGGBB: once the server has taken
    // everything sent on SDL's connection (pictures are flushed, not waited for).
    static uint32_t ScreenPixel(SDL_Window* window, int x, int y) {
        const Window id = XWindowOf(window);
        if (!id) return 0xFFFFFFFF;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info)) XSync(info.info.x11.display, False);
        XImage* image = XGetImage(XDisplay, id, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0xFFFFFFFF;
        const auto pixel = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    // The first window pixel that is not the 1:1 frame's (0x00RRGGBB from its BGR bytes);
    // false when every pixel is.
    static bool FirstScreenDifference(SDL_Window* window, const std::vector<uint8_t>& frame,
                                      int width, int height, int& x, int& y) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info)) XSync(info.info.x11.display, False);
        XImage* image = XGetImage(XDisplay, XWindowOf(window), 0, 0, unsigned(width),
                                  unsigned(height), AllPlanes, ZPixmap);
        if (!image) return x = y = -1, true;
        bool differs = false;
        for (y = 0; y < height && !differs; ++y)
            for (x = 0; x < width && !differs; ++x) {
                const uint8_t* p = frame.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
                const uint32_t want = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                differs = (uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF) != want;
            }
        XDestroyImage(image);
        if (differs) --x, --y;
        return differs;
    }

    // Left half red, right half blue, 800 x 600.
    static std::vector<uint8_t> HalvesFrame() {
        std::vector<uint8_t> pixels(800 * 600 * 3);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                uint8_t* p = pixels.data() + (size_t(y) * 800 + size_t(x)) * 3;
                p[0] = x < 400 ? 0 : 255; // blue first
                p[1] = 0;
                p[2] = x < 400 ? 255 : 0;
            }
        return pixels;
    }

    std::unique_ptr<TSdlPresenter> MakePresenter(const std::vector<SDL_Window*>& windows) {
        std::string error;
        auto presenter = CreateOnWindows(windows, error, GetParam());
        EXPECT_NE(presenter, nullptr) << error;
        return presenter;
    }

    static TXvfbServer* Server;
    static bool VideoUp;
    static Display* XDisplay;
};

TXvfbServer* SdlPresenterOnXvfb::Server = nullptr;
bool SdlPresenterOnXvfb::VideoUp = false;
Display* SdlPresenterOnXvfb::XDisplay = nullptr;

TEST_P(SdlPresenterOnXvfb, FrameIsFittedWithBlackBars) {
    SDL_Window* window = MakeWindow(400, 400);
    auto presenter = MakePresenter({window});
    ASSERT_NE(presenter, nullptr);
    const std::vector<uint8_t> frame = HalvesFrame();
    ASSERT_TRUE(presenter->Present(TFrameView{frame.data(), 800, 600, 2400}, nullptr));
    EXPECT_EQ(ScreenPixel(window, 100, 200), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(window, 300, 200), 0x0000FFu);
    EXPECT_EQ(ScreenPixel(window, 200, 20), 0x000000u) << "bar above";
    EXPECT_EQ(ScreenPixel(window, 200, 380), 0x000000u) << "bar below";
    EXPECT_EQ(ScreenPixel(window, 100, 51), 0xFF0000u) << "the frame starts at row 50";
    EXPECT_FALSE(presenter->IsLost());
    presenter.reset();
    SDL_DestroyWindow(window);
}

// What another window left in the bars (the server keeps no copy of a covered window) is
// black again once the exposure has the frame sent whole, though the frame did not change.
TEST_P(SdlPresenterOnXvfb, AnExposureBlackensTheBarsAgain) {
    SDL_Window* window = MakeWindow(400, 400);
    auto presenter = MakePresenter({window});
    ASSERT_NE(presenter, nullptr);
    const std::vector<uint8_t> frame = HalvesFrame();
    ASSERT_TRUE(presenter->Present(TFrameView{frame.data(), 800, 600, 2400}, nullptr));
    ASSERT_EQ(ScreenPixel(window, 200, 20), 0x000000u);
    // Another client paints over the bar above.
    GC gc = XCreateGC(XDisplay, XWindowOf(window), 0, nullptr);
    XSetForeground(XDisplay, gc, 0xFFFFFF);
    XFillRectangle(XDisplay, XWindowOf(window), gc, 0, 0, 400, 40);
    XFreeGC(XDisplay, gc);
    XSync(XDisplay, False);
    ASSERT_EQ(ScreenPixel(window, 200, 20), 0xFFFFFFu);

    presenter->RedrawWhole();
    ASSERT_TRUE(presenter->Present(TFrameView{frame.data(), 800, 600, 2400}, nullptr));
    EXPECT_EQ(ScreenPixel(window, 200, 20), 0x000000u) << "the bar above";
    EXPECT_EQ(ScreenPixel(window, 100, 200), 0xFF0000u);
    presenter.reset();
    SDL_DestroyWindow(window);
}

TEST_P(SdlPresenterOnXvfb, FillCoversTheWindowAndCutsTheTopOfTheSky) {
    SDL_Window* wide = MakeWindow(640, 360);
    auto presenter = MakePresenter({wide});
    ASSERT_NE(presenter, nullptr);
    presenter->SetFitMode(TFrameFitMode::Fill);
    // The top 150 rows green: at 16:9 exactly they are cut.
    std::vector<uint8_t> frame = HalvesFrame();
    const auto paint = [&frame](int top, int bottom, int left, int right, uint8_t b, uint8_t g,
                                uint8_t r) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                uint8_t* p = frame.data() + (size_t(y) * 800 + size_t(x)) * 3;
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
    };
    paint(0, 150, 0, 800, 0, 255, 0);
    ASSERT_TRUE(presenter->Present(TFrameView{frame.data(), 800, 600, 2400}, nullptr));
    for (int x : {0, 100, 300})
        EXPECT_EQ(ScreenPixel(wide, x, 0), 0xFF0000u) << "no bar, no green at x " << x;
    EXPECT_EQ(ScreenPixel(wide, 639, 0), 0x0000FFu);
    EXPECT_EQ(ScreenPixel(wide, 0, 359), 0xFF0000u) << "the bottom row stays";
    EXPECT_EQ(ScreenPixel(wide, 639, 359), 0x0000FFu);

    // A change in the rows cut off shows nothing; one in the rows shown appears.
    paint(0, 150, 0, 800, 255, 255, 255);
    ASSERT_TRUE(presenter->Present(TFrameView{frame.data(), 800, 600, 2400}, nullptr));
    EXPECT_EQ(ScreenPixel(wide, 100, 0), 0xFF0000u);
    paint(590, 600, 0, 100, 255, 255, 255);
    ASSERT_TRUE(presenter->Present(TFrameView{frame.data(), 800, 600, 2400}, nullptr));
    EXPECT_EQ(ScreenPixel(wide, 10, 358), 0xFFFFFFu);
    EXPECT_EQ(ScreenPixel(wide, 200, 358), 0xFF0000u);
    presenter.reset();
    SDL_DestroyWindow(wide);

    // A window taller than the frame loses columns on both sides alike.
    SDL_Window* tall = MakeWindow(300, 400);
    presenter = MakePresenter({tall});
    ASSERT_NE(presenter, nullptr);
    presenter->SetFitMode(TFrameFitMode::Fill);
    frame = HalvesFrame();
    ASSERT_TRUE(presenter->Present(TFrameView{frame.data(), 800, 600, 2400}, nullptr));
    EXPECT_EQ(ScreenPixel(tall, 0, 0), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(tall, 140, 399), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(tall, 160, 0), 0x0000FFu);
    EXPECT_EQ(ScreenPixel(tall, 299, 399), 0x0000FFu);
    presenter.reset();
    SDL_DestroyWindow(tall);
}

TEST_P(SdlPresenterOnXvfb, RampDarkensOnlyTheShownPicture) {
    SDL_Window* window = MakeWindow(800, 600);
    auto presenter = MakePresenter({window});
    ASSERT_NE(presenter, nullptr);
    const std::vector<uint8_t> frame = HalvesFrame();
    DDGAMMARAMP ramp;
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = WORD(i * 128);
    ASSERT_TRUE(presenter->Present(TFrameView{frame.data(), 800, 600, 2400}, &ramp));
    EXPECT_EQ(ScreenPixel(window, 10, 10), 0x7F0000u);
    EXPECT_EQ(ScreenPixel(window, 790, 590), 0x00007Fu);
    EXPECT_EQ(frame[2], 255) << "the frame itself is untouched";

    // Full brightness (level 256: i * 256) shows the frame as it is.
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = WORD(i * 256);
    ASSERT_TRUE(presenter->Present(TFrameView{frame.data(), 800, 600, 2400}, &ramp));
    EXPECT_EQ(ScreenPixel(window, 10, 10), 0xFF0000u);
    presenter.reset();
    SDL_DestroyWindow(window);
}

TEST_P(SdlPresenterOnXvfb, ClosedWindowIsLost) {
    SDL_Window* window = MakeWindow(200, 150);
    auto presenter = MakePresenter({window});
    ASSERT_NE(presenter, nullptr);
    EXPECT_FALSE(presenter->IsLost());
    presenter->MarkLost();
    EXPECT_TRUE(presenter->IsLost());
    const std::vector<uint8_t> frame = HalvesFrame();
    EXPECT_FALSE(presenter->Present(TFrameView{frame.data(), 800, 600, 2400}, nullptr));
    presenter.reset();
    SDL_DestroyWindow(window);
}

TEST_P(SdlPresenterOnXvfb, DestroyedWindowIsLostAndTheEndIsSafe) {
    SDL_Window* window = MakeWindow(200, 150);
    auto presenter = MakePresenter({window});
    ASSERT_NE(presenter, nullptr);
    SDL_DestroyWindow(window); // the wrong order, as a crash of the window's owner might give
    EXPECT_TRUE(presenter->IsLost());
    presenter.reset();
}

TEST_P(SdlPresenterOnXvfb, SeveralWindowsEachShowTheFrame) {
    SDL_Window* first = MakeWindow(400, 300);
    SDL_Window* second = MakeWindow(600, 450, 410, 310); // side by side: nothing hides either
    auto presenter = MakePresenter({first, second});
    ASSERT_NE(presenter, nullptr);
    const std::vector<uint8_t> frame = HalvesFrame();
    ASSERT_TRUE(presenter->Present(TFrameView{frame.data(), 800, 600, 2400}, nullptr));
    EXPECT_EQ(ScreenPixel(first, 10, 10), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(first, 390, 290), 0x0000FFu);
    EXPECT_EQ(ScreenPixel(second, 10, 10), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(second, 590, 440), 0x0000FFu);
    presenter.reset();
    SDL_DestroyWindow(first);
    SDL_DestroyWindow(second);
}

TEST_P(SdlPresenterOnXvfb, ResizedWindowIsRefitted) {
    SDL_Window* window = MakeWindow(800, 600);
    auto presenter = MakePresenter({window});
    ASSERT_NE(presenter, nullptr);
    const std::vector<uint8_t> frame = HalvesFrame();
    ASSERT_TRUE(presenter->Present(TFrameView{frame.data(), 800, 600, 2400}, nullptr));
    EXPECT_EQ(ScreenPixel(window, 10, 10), 0xFF0000u);

    SDL_SetWindowSize(window, 400, 400);
    for (int tries = 0; tries < 200; ++tries) { // until SDL has heard of the new size
        SDL_PumpEvents();
        int width = 0, height = 0;
        SDL_GetWindowSize(window, &width, &height);
        if (width == 400 && height == 400) break;
        SDL_Delay(5);
    }
    ASSERT_TRUE(presenter->Present(TFrameView{frame.data(), 800, 600, 2400}, nullptr));
    EXPECT_EQ(ScreenPixel(window, 200, 20), 0x000000u) << "bar above, where the frame was";
    EXPECT_EQ(ScreenPixel(window, 100, 200), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(window, 300, 200), 0x0000FFu);
    presenter.reset();
    SDL_DestroyWindow(window);
}

// Only the changed parts of a frame may be sent; what the window shows must still be the
// whole frame after small changes, changes undone, and damage from outside.
TEST_P(SdlPresenterOnXvfb, WindowShowsEveryFrameWhollyAfterChangesAndDamage) {
    SDL_Window* window = MakeWindow(800, 600);
    auto presenter = MakePresenter({window});
    ASSERT_NE(presenter, nullptr);
    std::vector<uint8_t> frame = HalvesFrame();
    const TFrameView view{frame.data(), 800, 600, 2400};
    const auto paint = [&](int left, int top, int right, int bottom, uint32_t rgb) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                uint8_t* p = frame.data() + (size_t(y) * 800 + size_t(x)) * 3;
                p[0] = uint8_t(rgb);
                p[1] = uint8_t(rgb >> 8);
                p[2] = uint8_t(rgb >> 16);
            }
    };
    ASSERT_TRUE(presenter->Present(view, nullptr));

    paint(600, 100, 605, 103, 0x00FF00); // a sprite-sized patch
    paint(0, 300, 800, 310, 0xFFFFFF);   // a full-width band
    ASSERT_TRUE(presenter->Present(view, nullptr));
    EXPECT_EQ(ScreenPixel(window, 602, 101), 0x00FF00u);
    EXPECT_EQ(ScreenPixel(window, 10, 305), 0xFFFFFFu);
    EXPECT_EQ(ScreenPixel(window, 599, 101), 0x0000FFu) << "beside the patch";
    EXPECT_EQ(ScreenPixel(window, 10, 310), 0xFF0000u) << "below the band";

    paint(600, 100, 605, 103, 0x0000FF); // the patch goes again
    ASSERT_TRUE(presenter->Present(view, nullptr));
    EXPECT_EQ(ScreenPixel(window, 602, 101), 0x0000FFu);

    // Something else draws over the window (as an exposure would leave it); the next frame
    // after the notice shows the picture whole, though the frame did not change.
    const auto scribble = [&] {
        GC gc = XCreateGC(XDisplay, XWindowOf(window), 0, nullptr);
        XSetForeground(XDisplay, gc, 0xFFFF00);
        XFillRectangle(XDisplay, XWindowOf(window), gc, 50, 50, 20, 20);
        XFreeGC(XDisplay, gc);
        XSync(XDisplay, False);
    };
    scribble();
    ASSERT_EQ(ScreenPixel(window, 55, 55), 0xFFFF00u);
    presenter->RedrawWhole();
    ASSERT_TRUE(presenter->Present(view, nullptr));
    EXPECT_EQ(ScreenPixel(window, 55, 55), 0xFF0000u);

    // Without a notice nothing is sent whole on a timer (a whole frame once a second cost a
    // third as much as all the changes); the next new ramp of the pulse sends all of it.
    scribble();
    for (int frameCount = 0; frameCount < 3; ++frameCount)
        ASSERT_TRUE(presenter->Present(view, nullptr));
    DDGAMMARAMP dimmer;
    for (int i = 0; i < 256; ++i) dimmer.red[i] = dimmer.green[i] = dimmer.blue[i] = WORD(i * 250);
    ASSERT_TRUE(presenter->Present(view, &dimmer));
    EXPECT_EQ(ScreenPixel(window, 55, 55), 0xF90000u);
    presenter.reset();
    SDL_DestroyWindow(window);
}

// Frame after frame of large changes, more than the window's shared memory holds over a few
// frames, each showing exactly its own pixels: memory a change was sent from is not written
// again before the server has read it.
TEST_P(SdlPresenterOnXvfb, ManyFramesOfLargeChangesEachShowExactlyTheFrame) {
    SDL_Window* window = MakeWindow(800, 600);
    auto presenter = MakePresenter({window});
    ASSERT_NE(presenter, nullptr);
    std::vector<uint8_t> frame = HalvesFrame();
    const TFrameView view{frame.data(), 800, 600, 2400};
    ASSERT_TRUE(presenter->Present(view, nullptr));
    // Checked after each frame, then sent back to back as the saver sends them (looking
    // waits for the server, which would hide memory written again too soon).
    for (int n = 0; n < 48; ++n) {
        // A 420 x 170 patch (and a strip) of its own colour, somewhere else each frame.
        const int left = (n * 137) % 380, top = (n * 89) % 430;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const bool patch = x >= left && x < left + 420 && y >= top && y < top + 170;
                const bool strip = y == (n * 23) % 600;
                if (!patch && !strip) continue;
                uint8_t* p = frame.data() + (size_t(y) * 800 + size_t(x)) * 3;
                p[0] = uint8_t(n * 40 + x);
                p[1] = uint8_t(n * 10 + y);
                p[2] = uint8_t(255 - n * 9);
            }
        ASSERT_TRUE(presenter->Present(view, nullptr));
        int x = 0, y = 0;
        if (n < 24 || n == 47) {
            ASSERT_FALSE(FirstScreenDifference(window, frame, 800, 600, x, y))
                << "frame " << n << ": first at " << x << ", " << y;
        }
    }
    presenter.reset();
    SDL_DestroyWindow(window);
}

// Every pixel distinct, and a width the four-pixel conversion does not divide.
TEST_P(SdlPresenterOnXvfb, EveryPixelKeepsItsChannels) {
    constexpr int Width = 7, Height = 3;
    SDL_Window* window = MakeWindow(Width, Height);
    auto presenter = MakePresenter({window});
    ASSERT_NE(presenter, nullptr);
    std::vector<uint8_t> frame(Width * 3 * Height + 5); // rows padded by nothing, tail spare
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            uint8_t* p = frame.data() + (y * Width + x) * 3;
            p[0] = uint8_t(10 + x);      // blue
            p[1] = uint8_t(100 + y);     // green
            p[2] = uint8_t(200 + x + y); // red
        }
    ASSERT_TRUE(presenter->Present(TFrameView{frame.data(), Width, Height, Width * 3}, nullptr));
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            EXPECT_EQ(ScreenPixel(window, x, y),
                      uint32_t(200 + x + y) << 16 | uint32_t(100 + y) << 8 | uint32_t(10 + x))
                << x << "," << y;
    presenter.reset();
    SDL_DestroyWindow(window);
}

// Xvfb's GL is Mesa's software rasterizer, which the automatic choice must see through,
// whether or not the machine running the test has a GPU device.
TEST_P(SdlPresenterOnXvfb, VirtualServerHasNoGpu) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
    EXPECT_FALSE(GlRendererIsHardware());
    EXPECT_FALSE(GpuRendersGl());
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
}

INSTANTIATE_TEST_SUITE_P(Paths, SdlPresenterOnXvfb,
                         testing::Values(TSdlPresentPath::Renderer, TSdlPresentPath::WindowSurface),
                         [](const testing::TestParamInfo<TSdlPresentPath>& path) {
                             return path.param == TSdlPresentPath::Renderer ? "Renderer"
                                                                            : "WindowSurface";
                         });

TEST(SdlPresenter, NoWindowNoPresenter) {
    std::string error;
    EXPECT_EQ(CreateOnWindows({}, error, TSdlPresentPath::Automatic), nullptr);
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_EQ(TSdlPresenter::CreateOnTargets({}, error), nullptr);
    EXPECT_FALSE(error.empty());
}

} // namespace
