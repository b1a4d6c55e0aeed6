// The application object's loop: the quit request, signals turned into a close of the main
// form, exceptions from handlers, and the close handler's answer. Each case runs in a
// fresh process (a death test), since a program has exactly one application object.

#include "tests/vcl_app/ProbeForm.h"
#include "vcl/app/KeyMap.h"
#include "x11/FormWindow.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// A fresh process started for one case: headless, with a dummy video driver when asked.
void StartHeadless(bool dummyVideo) {
    // Both session variables go, so a case cannot reach the desktop of whoever runs the tests. All
    // of this has to be settled before Initialize, which chooses the video from it: with no driver
    // named and no DISPLAY the application starts without video, as NoDisplayCase checks.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    Application.SetTargetWindow(std::nullopt);
    if (dummyVideo)
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    Application.Initialize();
}

// _Exit runs no static destructors or exit handlers, so the global application object is not torn
// down here and cannot change the result. It need not flush stdio either, hence the explicit
// flush: EXPECT_EXIT matches what the child wrote to standard error.
[[noreturn]] void ExitWith(bool ok) {
    std::fflush(stderr);
    std::_Exit(ok ? 0 : 1);
}

// The cases below each run alone in a child process and end it: 0 when all held.

[[noreturn]] void TerminateEndsRunCase() {
    StartHeadless(true);
    auto* form = Application.CreateForm<TProbeForm>();
    TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] {
        if (++ticks == 3) Application.Terminate();
    };
    timer.SetInterval(5);
    timer.SetEnabled(true);
    Application.Run();
    // A further tick may arrive before the loop notices the request, so ticks is a lower bound.
    // The close count must be exactly zero: Terminate leaves the loop without asking the form.
    ExitWith(ticks >= 3 && form->Count("close") == 0 && Application.Terminated());
}

[[noreturn]] void TerminateBeforeRunCase() {
    StartHeadless(true);
    auto* form = Application.CreateForm<TProbeForm>();
    Application.Terminate(); // as a start-up failure does inside FormCreate
    // No timer or signal is set up to end this loop, so Run must return because of the earlier
    // request alone; if that were forgotten, the child would hang.
    Application.Run();
    ExitWith(form->Visible());
}

[[noreturn]] void SignalClosesMainFormCase(int signal) {
    StartHeadless(true);
    auto* form = Application.CreateForm<TProbeForm>();
    TTimer timer;
    timer.OnTimer = [&] {
        // Stopped first, so one signal is sent and the close count below can be exact.
        timer.SetEnabled(false);
        kill(getpid(), signal); // from outside, as a daemon or Ctrl-C sends it
    };
    timer.SetInterval(5);
    timer.SetEnabled(true);
    Application.Run();
    // Nothing here calls Terminate: Run comes back only because the main form's close ended the
    // loop.
    ExitWith(form->Count("close") == 1);
}

[[noreturn]] void FailingCreateHandlerCase() {
    StartHeadless(false);
    auto* form = Application.CreateForm<TProbeForm>(true);
    // The form must survive its handler's exception and still be registered as the main form. A
    // create count of 1 shows that the handler was entered.
    ExitWith(Application.MainForm() == form && form->Count("create") == 1 &&
             !Application.VideoAvailable());
}

[[noreturn]] void HandlerExceptionCase() {
    StartHeadless(true);
    std::vector<std::string> shown;
    Application.OnException = [&](const std::exception& e) { shown.push_back(e.what()); };
    Application.CreateForm<TProbeForm>();
    TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] {
        // The exception leaves the handler in the middle of the loop. Only if Run catches it and
        // the timer stays enabled does a second tick come, and that tick is what ends the case.
        if (++ticks == 1) throw EConvertError("first tick");
        Application.Terminate();
    };
    timer.SetInterval(5);
    timer.SetEnabled(true);
    Application.Run();
    ExitWith(ticks >= 2 && shown.size() == 1 && shown[0] == "first tick");
}

[[noreturn]] void CloseRefusedCase() {
    StartHeadless(true);
    auto* form = Application.CreateForm<TProbeForm>();
    // The answers are used in order: the first close gets caNone and is refused, the second gets
    // caHide, which for the main form ends the loop.
    form->CloseAnswers = {caNone, caHide};
    TTimer timer;
    int ticks = 0;
    bool stillRunningAfterRefusal = false;
    timer.OnTimer = [&] {
        ++ticks;
        if (ticks == 1) form->Close();
        // Looking two ticks after the refusal gives the loop time to stop if it wrongly took the
        // close as accepted. Comparing with == keeps later ticks from closing again, so the count
        // ends at exactly 2.
        if (ticks == 3) {
            stillRunningAfterRefusal = !Application.Terminated();
            form->Close();
        }
    };
    timer.SetInterval(5);
    timer.SetEnabled(true);
    Application.Run();
    ExitWith(stillRunningAfterRefusal && form->Count("close") == 2);
}

// Work with SDL on a thread of its own (the sound device's close) runs beside the windows'
// teardown: the end waits for it once the forms have gone, while SDL still runs.
[[noreturn]] void SdlWorkCase() {
    StartHeadless(true);
    Application.CreateForm<TProbeForm>();
    struct TWork : ISdlWork {
        // The order of the teardown can be seen only from inside this call, so both facts are
        // noted here and judged after Shutdown has returned.
        void FinishBeforeSdlStops() override {
            ++Finished;
            FormsGone = Application.Forms().empty();
            SdlRan = SDL_WasInit(SDL_INIT_EVENTS) != 0;
        }
        int Finished = 0;
        bool FormsGone = false;
        bool SdlRan = false;
    } work, removed;
    Application.AddSdlWork(work);
    Application.AddSdlWork(removed);
    Application.RemoveSdlWork(removed);
    Application.Shutdown();
    // Taking the work off the list after Shutdown must still be possible, for an owner that
    // outlives the teardown.
    Application.RemoveSdlWork(work);
    // SDL_WasInit(0) returns the mask of all running subsystems, so 0 means SDL has stopped
    // completely, while the callback still saw its events subsystem up.
    ExitWith(work.Finished == 1 && work.FormsGone && work.SdlRan && removed.Finished == 0 &&
             SDL_WasInit(0) == 0);
}

[[noreturn]] void NoDisplayCase() {
    StartHeadless(false);
    auto* form = Application.CreateForm<TProbeForm>();
    // The form object exists without video, but it has neither handle nor windows, and the reason
    // is kept as text.
    ExitWith(Application.VideoError() == "no X display: DISPLAY is not set" &&
             form->Handle() == 0 && form->SdlWindows().empty());
}

class ApplicationDeathTest : public ::testing::Test {
protected:
    // The threadsafe style starts the test program anew for the child instead of going on from a
    // bare fork, so no application state or SDL thread is inherited. gtest restores its flags
    // after each test, so this is set every time.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ApplicationDeathTest, TerminateEndsRunWithoutClosingTheForm) {
    // Exit code 0 means every condition passed to ExitWith held; the empty pattern accepts
    // whatever was written to standard error.
    EXPECT_EXIT(TerminateEndsRunCase(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ApplicationDeathTest, TerminateBeforeRunStillShowsTheFormThenEnds) {
    EXPECT_EXIT(TerminateBeforeRunCase(), ::testing::ExitedWithCode(0), "");
}

class SignalDeathTest : public ApplicationDeathTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalDeathTest, ASignalRunsTheMainFormsCloseHandler) {
    EXPECT_EXIT(SignalClosesMainFormCase(GetParam()), ::testing::ExitedWithCode(0), "");
}

// Each signal becomes a test of its own, and so gets its own process.
INSTANTIATE_TEST_SUITE_P(TermAndInt, SignalDeathTest, ::testing::Values(SIGTERM, SIGINT));

TEST_F(ApplicationDeathTest, AFailingCreateHandlerIsShownAndTheFormStays) {
    // Without a display the message box is one line on standard error.
    EXPECT_EXIT(FailingCreateHandlerCase(), ::testing::ExitedWithCode(0),
                "Ostrelle: 'abc' is not a valid integer value");
}

TEST_F(ApplicationDeathTest, ExceptionsFromHandlersGoToOnExceptionAndTheLoopGoesOn) {
    EXPECT_EXIT(HandlerExceptionCase(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ApplicationDeathTest, TheCloseHandlerCanRefuseAndTheNextCloseEnds) {
    EXPECT_EXIT(CloseRefusedCase(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ApplicationDeathTest, SdlWorkIsFinishedAfterTheFormsAndBeforeSdlStops) {
    EXPECT_EXIT(SdlWorkCase(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ApplicationDeathTest, WithoutADisplayTheVideoErrorSaysWhy) {
    EXPECT_EXIT(NoDisplayCase(), ::testing::ExitedWithCode(0), "");
}

// ---- in one process, with the dummy video driver ----

class DummyVideo : public ::testing::Test {
protected:
    // Runs once for the whole suite, because the one application object is shared by its tests;
    // what differs from test to test is the forms, which TearDown destroys so that the next form
    // created is the main form again.
    static void SetUpTestSuite() {
        Application.SetTargetWindow(std::nullopt);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        Application.Initialize();
    }
    void SetUp() override { ASSERT_TRUE(Application.VideoAvailable()) << Application.VideoError(); }
    void TearDown() override { Application.DestroyForms(); }

    // SDL_PushEvent copies the event and returns 1 when it was queued, 0 when a filter dropped it
    // and a negative number on error. A failed ASSERT leaves only this helper, not the calling
    // test.
    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
    static SDL_Event KeyDown(SDL_Window* window, SDL_Keycode key, Uint16 mod, bool repeat) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        // Window ID 0 is SDL's way of saying that no window had the focus.
        e.key.windowID = window ? SDL_GetWindowID(window) : 0;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }
};

TEST_F(DummyVideo, AFormHasOneWindowPerDisplayAtItsBounds) {
    auto* form = Application.CreateForm<TProbeForm>();
    EXPECT_FALSE(form->HandleAllocated());
    const HWND handle = form->Handle(); // asking for the handle makes the window
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(Application.FindForm(handle), form);
    // A handle that no form owns, and 0, must find nothing rather than fall back to the main form.
    EXPECT_EQ(Application.FindForm(handle + 1000), nullptr);
    EXPECT_EQ(Application.FindForm(0), nullptr);
    ASSERT_EQ(form->SdlWindows().size(), size_t(SDL_GetNumVideoDisplays()));
    SDL_Rect bounds{};
    SDL_GetDisplayBounds(0, &bounds);
    int w = 0, h = 0;
    SDL_GetWindowSize(form->SdlWindows()[0], &w, &h);
    EXPECT_EQ(w, bounds.w);
    EXPECT_EQ(h, bounds.h);
    EXPECT_FALSE(form->IsForeignWindow());
}

TEST_F(DummyVideo, KeyDownsReachTheFormOncePerPress) {
    auto* form = Application.CreateForm<TProbeForm>();
    SDL_Window* window = form->SdlWindows().at(0);
    Push(KeyDown(window, SDLK_LSHIFT, KMOD_LSHIFT, false)); // a modifier alone counts
    Push(KeyDown(window, SDLK_LSHIFT, KMOD_LSHIFT, true));  // auto-repeat does not
    Application.ProcessMessages();
    EXPECT_EQ(form->Count("key"), 1);
    // 0x10 is the Windows virtual key code for Shift, without regard to left or right.
    EXPECT_EQ(form->LastKey, 0x10);
    EXPECT_TRUE(form->LastShift.Contains(ssShift));

    Push(KeyDown(nullptr, SDLK_a, KMOD_NONE, false)); // no focus window: the main form
    Application.ProcessMessages();
    EXPECT_EQ(form->Count("key"), 2);
    EXPECT_EQ(form->LastKey, 'A');
    EXPECT_TRUE(form->LastShift.Empty());
}

TEST_F(DummyVideo, MouseInputDoesNothing) {
    auto* form = Application.CreateForm<TProbeForm>();
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.windowID = SDL_GetWindowID(form->SdlWindows().at(0));
    click.button.button = SDL_BUTTON_LEFT;
    SDL_PushEvent(&click);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = click.button.windowID;
    SDL_PushEvent(&motion);
    Application.ProcessMessages();
    // The whole log is compared, so a close or a key caused by the mouse would fail the test as
    // well.
    EXPECT_EQ(form->Log, std::vector<std::string>{"create"});
}

TEST_F(DummyVideo, AClosedWindowIsReportedLostThenTheFormCloses) {
    Application.CreateForm<TProbeForm>(); // the main form stays
    auto* second = Application.CreateForm<TProbeForm>();
    second->Show();
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = SDL_GetWindowID(second->SdlWindows().at(0));
    Push(e);
    Application.ProcessMessages();
    // The order matters: the form hears that its window is lost before its close handler runs.
    EXPECT_EQ(second->Log, (std::vector<std::string>{"create", "lost", "close"}));
    EXPECT_FALSE(second->Visible()); // not the main form: it hides
    EXPECT_FALSE(Application.Terminated());
}

TEST_F(DummyVideo, ProcessMessagesReturnsAtOnceWhenNothingWaits) {
    Application.ProcessMessages();
    // The first call may still drain events left in the queue; the second starts with it empty and
    // would hang here if it waited for one.
    Application.ProcessMessages();
    SUCCEED();
}

// ---- pure helpers ----

TEST(KeyMap, MapsKeysAndModifiers) {
    // Letters map to the code of the capital, whatever the shift state, as Windows key codes do.
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_z), 'Z');
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_5), '5');
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_ESCAPE), 0x1B);
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_RCTRL), 0x11);
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_F12), 0x7B);
    // A key without a mapping gives 0.
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_VOLUMEUP), 0);
    // One right-hand and one left-hand modifier: the sides are merged into a single flag each.
    const TShiftState s = ShiftStateFromSdl(KMOD_RCTRL | KMOD_LALT);
    EXPECT_TRUE(s.Contains(ssCtrl));
    EXPECT_TRUE(s.Contains(ssAlt));
    EXPECT_FALSE(s.Contains(ssShift));
}

} // namespace
