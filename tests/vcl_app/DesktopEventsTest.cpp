// The application and its forms over a desktop handed in: what the desktop's events do to the
// forms, whatever window system stands behind them. Each case runs in a fresh process (a
// death test), since a program has exactly one application object.

#include "ddraw/sdl/SdlPresenter.h"
#include "tests/vcl_app/ProbeForm.h"
#include "vcl/app/Desktop.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

namespace {

using TStep = std::function<void(IDesktopEvents&)>;

// What the fake desktop's windows were asked, shared by every form's set.
struct TDesktopLog {
    std::vector<std::string> Calls;
    // Set by a test step and cleared by the FollowOutputs call that acts on it, so one change is
    // followed once.
    bool OutputsMoved = false; // the next FollowOutputs makes a change
    int Count(const std::string& what) const {
        int n = 0;
        for (const auto& call : Calls) n += call == what;
        return n;
    }
};

// Stands in for a form's set of windows and writes the calls under test into the shared log as
// short texts, such as "show held" or "keyboard free". The log is held by reference and must
// outlive the forms; the cases keep it on the stack of a function that never returns.
class TFakeWindows final : public IDesktopWindows {
public:
    TFakeWindows(TDesktopLog& log, HWND handle) : FLog(log), FHandle(handle) {}
    HWND Handle() const override { return FHandle; }
    bool Empty() const override { return false; }
    bool Owns(HWND window) const override { return window == FHandle; }
    bool Foreign() const override { return false; }
    const std::vector<SDL_Window*>& SdlWindows() const override { return FNone; }
    void SetTitle(const std::string&) override {}
    void Show(bool holdKeyboard) override { FLog.Calls.push_back(Hold("show", holdKeyboard)); }
    void Hide() override { FLog.Calls.push_back("hide"); }
    void HoldKeyboard(bool hold) override { FLog.Calls.push_back(Hold("keyboard", hold)); }
    bool Closed() const override { return false; }
    void FollowOutputs(bool visible, bool holdKeyboard, const TWindowsChangeHooks& hooks) override {
        // Without a pending change neither hook runs and nothing is logged, so a stray call leaves
        // no trace in the results.
        if (!FLog.OutputsMoved) return;
        FLog.OutputsMoved = false;
        // Changing runs before the windows move and Changed after it, the order in which the last
        // case expects to find them.
        hooks.Changing();
        FLog.Calls.push_back(std::string("moved") + (visible ? " shown" : " hidden") +
                             (holdKeyboard ? " held" : " free"));
        hooks.Changed();
    }
    std::unique_ptr<TSdlPresenter> CreatePresenter(std::string& error, TSdlPresentPath) override {
        error = "no presenter here";
        return nullptr;
    }

private:
    static std::string Hold(const char* what, bool hold) {
        return std::string(what) + (hold ? " held" : " free");
    }
    TDesktopLog& FLog;
    HWND FHandle;
    std::vector<SDL_Window*> FNone;
};

// Hands out one scripted step per wait; when the script is done, the quit request.
class TFakeDesktop final : public IDesktop {
public:
    TFakeDesktop(TDesktopLog& log, std::deque<TStep> steps) : FLog(log), FSteps(std::move(steps)) {}
    bool Video() const override { return true; }
    const std::string& NoVideoReason() const override { return FNoReason; }
    TDisplayServer Server() const override { return TDisplayServer::X11; }
    std::string UnavailableReason() override { return {}; }
    std::unique_ptr<IDesktopWindows> Cover(const TCoverRequest&) override {
        // Counting up before use gives the first set handle 1 and leaves 0 free to mean no window.
        return std::make_unique<TFakeWindows>(FLog, HWND(++FMade));
    }
    void DispatchEvents(int, IDesktopEvents& events) override {
        if (FSteps.empty()) {
            Application.Terminate();
        } else {
            // The step is taken off the queue before it runs, so if it caused another dispatch,
            // that one would go on to the next step instead of repeating this one.
            TStep step = std::move(FSteps.front());
            FSteps.pop_front();
            step(events);
        }
        // Runs after each step and after the quit request too, so events waiting on SDL's own
        // queue still reach the application through DesktopPosted.
        DispatchPending(events);
    }
    void DispatchPending(IDesktopEvents& events) override {
        DispatchSdlQueue([&](const SDL_Event& event) { return events.DesktopPosted(event); });
    }
    bool HandlesAreOwn() const override { return true; }

private:
    TDesktopLog& FLog;
    std::deque<TStep> FSteps;
    std::string FNoReason;
    int FMade = 0;
};

// _Exit skips the static destructors, so the application object does not outlive the case's log
// and then use it; standard error is flushed by hand because _Exit need not do it.
[[noreturn]] void ExitWith(bool ok) {
    std::fflush(stderr);
    std::_Exit(ok ? 0 : 1);
}

void StartOn(TDesktopLog& log, std::deque<TStep> steps) {
    // With the session variables gone, nothing can lead back to a real display. The application
    // takes ownership of the fake desktop, which must be handed over before any form is created.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    Application.Initialize(std::make_unique<TFakeDesktop>(log, std::move(steps)));
}

// Window 1 is the main form's, window 2 the second form's (in the order they are made).
[[noreturn]] void KeysReachTheFormOfTheirWindowCase() {
    TDesktopLog log;
    // Three keys: 'A' for window 2, 'B' for no window and 'C' for a window nobody owns. The second
    // form must get 'A', the main form 'B', and 'C' must be dropped, which leaves each count at 1.
    StartOn(log, {[](IDesktopEvents& e) { e.DesktopKeyDown(HWND(2), 'A', {}); },
                  [](IDesktopEvents& e) { e.DesktopKeyDown(0, 'B', TShiftState(ssShift)); },
                  [](IDesktopEvents& e) { e.DesktopKeyDown(HWND(99), 'C', {}); }});
    auto* main = Application.CreateForm<TProbeForm>();
    auto* second = Application.CreateForm<TProbeForm>();
    // Asking for the handle makes the windows, so these two lines in this order fix the numbers 1
    // and 2 that the steps use.
    main->Handle();
    second->Handle();
    Application.Run();
    ExitWith(main->Count("key") == 1 && main->LastKey == 'B' && main->LastShift.Contains(ssShift) &&
             second->Count("key") == 1 && second->LastKey == 'A');
}

[[noreturn]] void ALostWindowClosesItsFormCase(bool mainForm) {
    TDesktopLog log;
    const HWND window = HWND(mainForm ? 1 : 2);
    StartOn(log, {[window](IDesktopEvents& e) { e.DesktopWindowLost(window, false); }});
    auto* main = Application.CreateForm<TProbeForm>();
    auto* second = Application.CreateForm<TProbeForm>();
    // The main form's window must come first to be number 1; Show then makes the second form's
    // window, number 2, and makes it visible so that its hiding can be seen.
    main->Handle();
    second->Show();
    Application.Run();
    TProbeForm* lost = mainForm ? main : second;
    TProbeForm* other = mainForm ? second : main;
    // When the second form's window is lost, that form must be hidden afterwards. When the main
    // form's is lost the application ends, so the second form's visibility is not judged.
    ExitWith(lost->Count("lost") == 1 && lost->Count("close") == 1 && other->Count("lost") == 0 &&
             (mainForm || !second->Visible()));
}

[[noreturn]] void OutputsChangedAreFollowedAtOnceCase() {
    TDesktopLog log;
    std::vector<std::string> hooks;
    // Starts at -1, a count no step can produce, so a step that never ran cannot pass for a right
    // answer.
    std::pair<int, int> takenBack{-1, -1}; // calls while the keyboard is free, and while held
    StartOn(log, {[&](IDesktopEvents& e) {
                      log.OutputsMoved = true;
                      e.DesktopOutputsChanged();
                      // Looked at before the step returns: if the flag is still set, the change
                      // was put off, and "not followed" spoils the expected order.
                      hooks.push_back(log.OutputsMoved ? "not followed" : log.Calls.back());
                  },
                  [&](IDesktopEvents& e) {
                      log.Calls.clear();
                      e.DesktopKeyboardTaken();
                      takenBack.first = int(log.Calls.size());
                      Application.SetKeyboardGrab(true);
                      // Turning the grab on may itself log a call. Clearing the log here leaves
                      // only what DesktopKeyboardTaken does, which must be exactly one "keyboard
                      // held"; with the grab off it must log nothing at all.
                      log.Calls.clear();
                      e.DesktopKeyboardTaken();
                      takenBack.second = log.Count("keyboard held");
                  }});
    auto* form = Application.CreateForm<TProbeForm>();
    form->OnWindowsChanging = [&] { hooks.push_back("changing"); };
    bool movedShown = false;
    form->OnWindowsChanged = [&] {
        hooks.push_back("changed");
        // Read inside the hook, to show that the form still counts as visible while its windows
        // are being replaced.
        movedShown = form->Visible();
    };
    Application.Run();
    // Followed at once, shown (Run showed the form), the keyboard free as the saver left it.
    const std::vector<std::string> order{"changing", "changed", "moved shown free"};
    ExitWith(hooks == order && movedShown && takenBack == std::pair<int, int>{0, 1});
}

TEST(DesktopEvents, AKeyReachesTheFormOfItsWindowAndANamelessOneTheMainForm) {
    EXPECT_EXIT(KeysReachTheFormOfTheirWindowCase(), ::testing::ExitedWithCode(0), "");
}

class DesktopWindowLost : public ::testing::TestWithParam<bool> {};

TEST_P(DesktopWindowLost, ClosesTheFormOfThatWindowOnly) {
    EXPECT_EXIT(ALostWindowClosesItsFormCase(GetParam()), ::testing::ExitedWithCode(0), "");
}

// Bool() runs the case with false, the second form, and with true, the main form.
INSTANTIATE_TEST_SUITE_P(MainOrSecondForm, DesktopWindowLost, ::testing::Bool());

TEST(DesktopEvents, OutputsChangedAreFollowedAtOnceAndATakenKeyboardIsTakenBack) {
    EXPECT_EXIT(OutputsChangedAreFollowedAtOnceCase(), ::testing::ExitedWithCode(0), "");
}

} // namespace
