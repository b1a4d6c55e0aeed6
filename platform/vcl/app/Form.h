#pragma once
// The form: top-level borderless windows on the desktop. A form covers every output with one
// black window per output and follows the outputs while it runs; or, when the application was
// given a target window (a screen-saver daemon's own), draws into that one window instead.
// The application's desktop (Desktop.h) makes the windows; the form never asks which window
// system it is on.
// Behaviour lives in the event handlers a derived form overrides; mouse input does nothing.

#include "base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
class IDesktopWindows;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

enum TShiftStateFlag : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4 };

class TShiftState {
public:
    constexpr TShiftState() = default;
    constexpr explicit TShiftState(uint8_t bits) : FBits(bits) {}
    constexpr bool Contains(TShiftStateFlag flag) const { return (FBits & flag) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr uint8_t Bits() const { return FBits; }

private:
    uint8_t FBits = 0;
};

class TForm {
public:
    TForm();
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& caption);

    // The native window id of the (first) window; asking for it creates the window(s).
    // 0 while no window can be made (no video). Without X11 (a dummy video driver in
    // tests) the SDL window id stands in, so the form can still be found by it.
    HWND Handle();
    bool HandleAllocated() const;
    // One window per output, or the one adopted window; created on first request. Null
    // while no window can be made (no video).
    IDesktopWindows* Windows();
    // The same windows as SDL knows them; empty where SDL makes none.
    const std::vector<SDL_Window*>& SdlWindows();
    // True when the form draws into a window another program made (it then grabs no
    // keyboard and leaves the cursor alone).
    bool IsForeignWindow() const;
    bool OwnsWindow(HWND window) const;

    void Show();
    void Hide();
    bool Visible() const { return FVisible; }
    // Runs FormClose; unless it answers caNone, the main form ends the application and any
    // other form hides.
    void Close();

    // Runs when a window of the form was closed or destroyed from outside, before Close():
    // the output drawn into it is gone.
    std::function<void()> OnWindowLost;
    // Runs when part of a window of the form must be drawn again (it was covered, or newly
    // shown): the output must send its whole picture once more.
    std::function<void()> OnWindowExposed;
    // Run around a change of the form's windows that follows the monitors: before it, while
    // every old window still exists (an output lets go of them), and after it, with the new
    // set in SdlWindows.
    std::function<void()> OnWindowsChanging;
    std::function<void()> OnWindowsChanged;
    // After AwaitFramesWanted: runs once, as soon as a frame drawn now could be seen again
    // (a window uncovered or mapped, the monitors on, the compositor asking for a frame).
    std::function<void()> OnFramesWanted;
    void AwaitFramesWanted() { FFramesAwaited = true; }
    // Whether a frame is wanted now, as the form's presenter knows it (set by the presenter).
    std::function<bool()> PresenterWantsFrame;

    // While the form covers the outputs itself: when the desktop reported a change of them,
    // a window for each output added, moved or resized, none left for one that went, the
    // windows of the others kept where the desktop allows, and the keyboard held on the new
    // set (OnWindowsChanging and OnWindowsChanged run around it). Cheap when nothing changed.
    void FollowMonitors();

    // Event handlers.
    virtual void FormCreate() {}
    virtual void FormKeyDown(WORD& /*key*/, TShiftState /*shift*/) {}
    virtual void FormClose(TCloseAction& /*action*/) {}

    // Called by the application's message dispatch.
    void DispatchKeyDown(WORD key, TShiftState shift);
    void DispatchWindowLost();
    void DispatchWindowExposed() {
        if (OnWindowExposed) OnWindowExposed();
    }
    // Runs OnFramesWanted when awaited and a frame is wanted now; the loop asks every turn.
    void FollowFramesWanted();
    // Keyboard grab on the form's own windows (never on an adopted one), held whatever
    // window has the focus; applying it again takes it back from whoever took it.
    void ApplyKeyboardGrab(bool grab);

private:
    void CreateWindows();

    std::string FCaption;
    std::unique_ptr<IDesktopWindows> FWindows;
    bool FWindowsTried = false;
    bool FFramesAwaited = false;
    bool FVisible = false;
};
