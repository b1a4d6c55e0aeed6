// Forms on a real X server (a private Xvfb): a saver form covers the screen with black,
// adopts the window a screen-saver daemon names, and hands its windows to the presenter.

#include "tests/vcl_app/ProbeForm.h"
#include "tests/win32/support/RunProgram.h"
#include "tests/win32/support/XvfbServer.h"
#include "vcl/app/SdlPresenterFactory.h"
#include "win32/LinuxWin32.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>

namespace {

class XvfbForms : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Application.SetTargetWindow(std::nullopt);
        unsetenv("SDL_VIDEODRIVER");
        Server = new TXvfbServer;
        Started = Server->Start("1024x768x24");
        // The user's compose setting, which SDL's start must leave as it found it.
        setenv("XCOMPOSEFILE", UsersComposeFile, 1);
        if (Started) Application.Initialize();
    }
    static void TearDownTestSuite() {
        Application.Shutdown(); // before the server goes
        delete Server;
        Server = nullptr;
    }
    void SetUp() override {
        if (!Started) GTEST_SKIP() << "Xvfb could not be started";
        ASSERT_TRUE(Application.VideoAvailable()) << Application.VideoError();
        FDisplay = XOpenDisplay(nullptr);
        ASSERT_NE(FDisplay, nullptr);
    }
    void TearDown() override {
        Application.DestroyForms();
        Application.SetTargetWindow(std::nullopt);
        if (FDisplay) XCloseDisplay(FDisplay);
    }

    // Dispatches messages until done() holds; false when it does not within ten seconds.
    template <class F>
    bool PumpUntil(F done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The condition is tested before the first dispatch, so one that already holds returns at
        // once and leaves the queue untouched.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Application.ProcessMessages();
            SDL_Delay(2);
        }
        return true;
    }

    static constexpr const char* UsersComposeFile = "/nonexistent/users-compose";
    // Static because the suite's set-up and tear-down run without a fixture object, while each
    // test gets a new one.
    static TXvfbServer* Server;
    static bool Started;
    Display* FDisplay = nullptr;
    TLinuxWin32 FWin32{Application};
};

TXvfbServer* XvfbForms::Server = nullptr;
bool XvfbForms::Started = false;

// The video start reads no compose table (the saver takes no text), and the user's setting
// for one is there again afterwards, for whatever the saver starts.
TEST_F(XvfbForms, TheUsersComposeSettingIsKeptAcrossTheStart) {
    const char* value = std::getenv("XCOMPOSEFILE");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, UsersComposeFile);
}

TEST_F(XvfbForms, ASaverFormCoversTheScreenInBlack) {
    auto* form = Application.CreateForm<TProbeForm>();
    const HWND handle = form->Handle();
    ASSERT_NE(handle, 0u);
    ASSERT_EQ(form->SdlWindows().size(), 1u);
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return FWin32.IsWindowVisible(handle) == TRUE; }));

    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(FDisplay, Window(handle), &attributes));
    Window child;
    int x = -1, y = -1;
    // A window's own attributes give its position relative to its parent; translating its corner
    // to the root window gives the position on the screen.
    XTranslateCoordinates(FDisplay, Window(handle), DefaultRootWindow(FDisplay), 0, 0, &x, &y,
                          &child);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(attributes.width, 1024);
    EXPECT_EQ(attributes.height, 768);

    // Samples one pixel at the centre of the 1024x768 screen; the mask below keeps the 24 colour
    // bits.
    XImage* image = XGetImage(FDisplay, Window(handle), 512, 384, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, 0, 0) & 0xFFFFFF, 0u);
    XDestroyImage(image);
}

TEST_F(XvfbForms, TheSaverFlagGrabsTheKeyboardAndKeysReachTheForm) {
    // While the saver holds the keyboard, no other client can take it.
    const auto otherClientCanGrab = [this] {
        // The server refuses this grab while another client holds the keyboard, so failure is the
        // sign that the saver has it.
        const bool grabbed =
            XGrabKeyboard(FDisplay, DefaultRootWindow(FDisplay), False, GrabModeAsync,
                          GrabModeAsync, CurrentTime) == GrabSuccess;
        // A successful probe must let go again, or it would itself keep the saver from grabbing.
        // The sync makes sure the server has handled the release before the next step.
        if (grabbed) XUngrabKeyboard(FDisplay, CurrentTime);
        XSync(FDisplay, False);
        return grabbed;
    };
    auto* form = Application.CreateForm<TProbeForm>();
    form->Show();
    UINT scratch = 0;
    FWin32.SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, &scratch, 0);
    EXPECT_TRUE(PumpUntil([&] { return !otherClientCanGrab(); }));

    if (ProgramAvailable("xdotool")) {
        ASSERT_EQ(RunProgram({"xdotool", "key", "shift"}), 0); // a modifier alone
        EXPECT_TRUE(PumpUntil([&] { return form->Count("key") == 1; }));
        // 0x10 is the virtual-key code of Shift without a side.
        EXPECT_EQ(form->LastKey, 0x10);
    }

    FWin32.SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, &scratch, 0);
    // Tested once, without pumping: the release must have taken effect when the call returns.
    EXPECT_TRUE(otherClientCanGrab());
}

TEST_F(XvfbForms, TheCursorHidesWhileTheCountIsNegative) {
    Application.CreateForm<TProbeForm>()->Show();
    // ShowCursor returns the new count: from 0 down to -1 hides the cursor, back up to 0 shows it.
    EXPECT_EQ(FWin32.ShowCursor(FALSE), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(FWin32.ShowCursor(TRUE), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(XvfbForms, AFormAdoptsTheWindowTheDaemonNames) {
    const int screen = DefaultScreen(FDisplay);
    const Window foreign =
        XCreateSimpleWindow(FDisplay, RootWindow(FDisplay, screen), 10, 20, 320, 200, 0,
                            BlackPixel(FDisplay, screen), WhitePixel(FDisplay, screen));
    XMapWindow(FDisplay, foreign);
    // The application looks the window up over another connection, so the server must have created
    // it by then.
    XSync(FDisplay, False);
    // Has to come before CreateForm, because the form takes its window from this setting when it
    // is created.
    Application.SetTargetWindow(HWND(foreign));

    auto* form = Application.CreateForm<TProbeForm>();
    ASSERT_EQ(form->Handle(), HWND(foreign));
    EXPECT_TRUE(form->IsForeignWindow());
    ASSERT_EQ(form->SdlWindows().size(), 1u);
    int w = 0, h = 0;
    SDL_GetWindowSize(form->SdlWindows()[0], &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);

    // Frames can be shown in it.
    TSdlPresenterFactory factory(Application);
    std::string error;
    auto presenter = factory.CreatePresenter(form->Handle(), error);
    ASSERT_NE(presenter, nullptr) << error;
    // An 80x60 picture of three bytes per pixel: 14400 bytes in rows of 240.
    std::vector<uint8_t> pixels(size_t(80) * 60 * 3, 0x80);
    EXPECT_TRUE(presenter->Present({pixels.data(), 80, 60, 80 * 3}, nullptr));

    // The daemon owns keyboard and cursor there.
    Application.SetKeyboardGrab(true);
    EXPECT_EQ(SDL_GetWindowKeyboardGrab(form->SdlWindows()[0]), SDL_FALSE);
    Application.SetKeyboardGrab(false);

    // The daemon destroys its window: the output is lost and the form closes.
    XDestroyWindow(FDisplay, foreign);
    XSync(FDisplay, False);
    EXPECT_TRUE(PumpUntil([&] { return form->Count("close") == 1; }));
    // Comparing the whole log also proves the order: the form reports the lost output before it
    // closes.
    EXPECT_EQ(form->Log, (std::vector<std::string>{"create", "lost", "close"}));
    EXPECT_TRUE(presenter->IsLost());
}

// A monitor the server gains and loses while the form shows frames: the form grows a window
// for it and closes that window again, and the form's presenter goes on drawing into the
// windows of the moment, never counting itself lost.
TEST_F(XvfbForms, AFormFollowsAMonitorAddedAndRemovedAndItsPresenterFollowsTheForm) {
    if (!ProgramAvailable("xrandr")) GTEST_SKIP() << "xrandr sets the monitor";
    auto* form = Application.CreateForm<TProbeForm>();
    form->Show();
    ASSERT_EQ(form->SdlWindows().size(), 1u);
    TSdlPresenterFactory factory(Application);
    std::string error;
    auto presenter = factory.CreatePresenter(form->Handle(), error);
    ASSERT_NE(presenter, nullptr) << error;
    std::vector<uint8_t> frame(size_t(800) * 600 * 3, 0x80);
    const auto present = [&] {
        return presenter->Present({frame.data(), 800, 600, 800 * 3}, nullptr);
    };
    EXPECT_TRUE(present());

    // Monitors set by hand come without a notice from the server: the form looks again.
    const auto xrandr = [](std::vector<std::string> args) {
        args.insert(args.begin(), "xrandr");
        return RunProgram(args);
    };
    // The geometry means 400 pixels (100 mm) by 300 pixels (75 mm) at 600,400. It ends at
    // 1000,700, inside the 1024x768 screen; "none" ties it to no output.
    ASSERT_EQ(xrandr({"--setmonitor", "Extra", "400/100x300/75+600+400", "none"}), 0);
    ASSERT_TRUE(PumpUntil([&] {
        form->FollowMonitors();
        return form->SdlWindows().size() == 2;
    }));
    EXPECT_FALSE(presenter->IsLost());
    EXPECT_TRUE(present());
    XWindowAttributes attributes{};
    // A 400x300 window for the new monitor shows the frame (grey), not only its black
    // background.
    ASSERT_TRUE(PumpUntil([&] {
        // Presents again in every round, since a frame sent before the new window was ready may
        // not be seen there.
        present();
        for (SDL_Window* w : form->SdlWindows()) {
            SDL_SysWMinfo info;
            // SDL fills in the window information only if the caller has first set the version it
            // was built with.
            SDL_VERSION(&info.version);
            if (!SDL_GetWindowWMInfo(w, &info) ||
                !XGetWindowAttributes(FDisplay, info.info.x11.window, &attributes) ||
                attributes.width != 400)
                continue;
            // 200,150 is the centre of the 400x300 window. Frame bytes of 0x80 in all three
            // channels must read back as 0x808080.
            XImage* image =
                XGetImage(FDisplay, info.info.x11.window, 200, 150, 1, 1, AllPlanes, ZPixmap);
            if (!image) return false;
            const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
            XDestroyImage(image);
            return pixel == 0x808080;
        }
        return false;
    }));

    ASSERT_EQ(xrandr({"--delmonitor", "Extra"}), 0);
    ASSERT_TRUE(PumpUntil([&] {
        form->FollowMonitors();
        return form->SdlWindows().size() == 1;
    }));
    int width = 0, height = 0;
    // The size shows which window was closed: the one left is the full-screen window, not the
    // 400x300 one.
    SDL_GetWindowSize(form->SdlWindows().front(), &width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_FALSE(presenter->IsLost());
    EXPECT_TRUE(present());
    // With the presenter gone, the form must still be able to add a window without calling into
    // it.
    presenter.reset();
    ASSERT_EQ(xrandr({"--setmonitor", "Extra", "400/100x300/75+600+400", "none"}), 0);
    ASSERT_TRUE(PumpUntil([&] {
        form->FollowMonitors();
        return form->SdlWindows().size() == 2;
    })) << "the hooks outlive the presenter harmlessly";
    // The server is shared, so the extra monitor must not remain for the tests that follow.
    ASSERT_EQ(xrandr({"--delmonitor", "Extra"}), 0);
}

TEST_F(XvfbForms, ThePresenterFactoryServesTheFormsWindows) {
    TSdlPresenterFactory factory(Application);
    EXPECT_EQ(factory.DisplayUnavailableReason(), "");
    auto* form = Application.CreateForm<TProbeForm>();
    form->Show();
    std::string error;
    // An altered handle that belongs to no form must give null and an error text, not a presenter.
    EXPECT_EQ(factory.CreatePresenter(form->Handle() + 12345, error), nullptr);
    EXPECT_FALSE(error.empty());
    error.clear();
    auto presenter = factory.CreatePresenter(form->Handle(), error);
    ASSERT_NE(presenter, nullptr) << error;
    EXPECT_FALSE(presenter->IsLost());

    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    // The event is made by hand, so it needs the real window ID for Application to find the form
    // it is meant for.
    e.window.windowID = SDL_GetWindowID(form->SdlWindows().at(0));
    SDL_PushEvent(&e);
    Application.ProcessMessages();
    EXPECT_TRUE(presenter->IsLost());
    presenter.reset();
    form->DispatchWindowLost(); // the hook outlives the presenter harmlessly
}

} // namespace
