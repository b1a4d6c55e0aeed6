#pragma once
// The desktop a form covers, as one window system offers it: its outputs and their changes,
// the windows made on them (one per output, or the one a daemon made), the keyboard held on
// them, and the loop's wait for its events. One backend per window system (platform/x11,
// platform/wayland) and a null one where there is no display; the application is handed one
// and never asks which it has.

#include "base/WinTypes.h"
#include "vcl/app/DisplayServer.h"
#include "vcl/app/Form.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TSdlPresenter;
enum class TSdlPresentPath;
struct SDL_Window;
union SDL_Event;

// What the desktop's events mean to the application: the form whose window it was is found
// by the handle (0: the main form, where the system names no window).
class IDesktopEvents {
public:
    virtual void DesktopKeyDown(HWND window, WORD key, TShiftState shift) = 0;
    // The window was closed from outside; destroyed: taken away by the program that made it.
    virtual void DesktopWindowLost(HWND window, bool destroyed) = 0;
    virtual void DesktopWindowExposed(HWND window) = 0;
    // Less or more of the window can be seen now.
    virtual void DesktopSightChanged(HWND window) = 0;
    // Another client took the keyboard or the focus.
    virtual void DesktopKeyboardTaken() = 0;
    virtual void DesktopOutputsChanged() = 0;
    // An event of the application's own from SDL's queue (a timer's tick, the quit request);
    // false when the loop must stop handing out more.
    virtual bool DesktopPosted(const SDL_Event& event) = 0;

protected:
    ~IDesktopEvents() = default;
};

// Run around a change of a form's windows that follows the outputs: before it, while every old
// window still exists (a presenter lets go of them), and after it, with the new set. Exposed:
// a window that tells of its exposures only to a watch of our own (the root window a
// wallpaper draws in) must be drawn again.
struct TWindowsChangeHooks {
    std::function<void()> Changing;
    std::function<void()> Changed;
    std::function<void()> Exposed;
};

// What a form asks of the desktop for its windows.
struct TCoverRequest {
    std::string Caption;
    // A window another program made (a daemon's, the root window) to draw in instead.
    std::optional<HWND> Target;
    // The desktop's moving wallpaper: under every window (Wayland's background layer).
    bool Wallpaper = false;
    // The one output (by its connector name) to cover; empty: every one.
    std::string OutputName;
};

// The windows of one form: one per output, or the one adopted window.
class IDesktopWindows {
public:
    virtual ~IDesktopWindows() = default;
    // The native handle of the first window; 0 while there is none.
    virtual HWND Handle() const = 0;
    virtual bool Empty() const = 0;
    virtual bool Owns(HWND window) const = 0;
    // Drawn into a window another program made (it keeps the keyboard and the cursor).
    virtual bool Foreign() const = 0;
    // The windows as SDL knows them; empty where SDL makes none.
    virtual const std::vector<SDL_Window*>& SdlWindows() const = 0;
    virtual void SetTitle(const std::string& title) = 0;
    // Maps the windows and gives the first the focus; holdKeyboard: the keyboard with it.
    virtual void Show(bool holdKeyboard) = 0;
    virtual void Hide() = 0;
    // Whichever window has the focus holds the whole keyboard (never an adopted one); doing it
    // again takes it back from whoever took it.
    virtual void HoldKeyboard(bool hold) = 0;
    // The system asked one of them to close (or took its full screen away for good).
    virtual bool Closed() const = 0;
    // When the outputs changed: a window for each output that came, none for one that went,
    // the others kept where the system allows; the hooks run around a change. Cheap when
    // nothing changed. visible: new windows are shown; holdKeyboard: and hold it.
    virtual void FollowOutputs(bool visible, bool holdKeyboard,
                               const TWindowsChangeHooks& hooks) = 0;
    // The presenter showing frames in these windows; null, with error set, when none can be.
    virtual std::unique_ptr<TSdlPresenter> CreatePresenter(std::string& error,
                                                           TSdlPresentPath path) = 0;
};

class IDesktop {
public:
    virtual ~IDesktop() = default;
    // False for the null desktop, where NoVideoReason says why in one line.
    virtual bool Video() const = 0;
    virtual const std::string& NoVideoReason() const = 0;
    virtual TDisplayServer Server() const = 0;
    // Why no form could be shown now (no output); empty while one can.
    virtual std::string UnavailableReason() = 0;
    // The windows for a form: on every output (or the one named), or in the target window
    // when given. Null without video.
    virtual std::unique_ptr<IDesktopWindows> Cover(const TCoverRequest& request) = 0;
    // Waits up to timeoutMs for the system or SDL's queue, then hands out what came.
    virtual void DispatchEvents(int timeoutMs, IDesktopEvents& events) = 0;
    // Hands out only what is waiting now.
    virtual void DispatchPending(IDesktopEvents& events) = 0;
    // Handles are numbers of our own that the server knows nothing of: whether one is shown
    // only the form can say.
    virtual bool HandlesAreOwn() const = 0;
    // SDL may be stopped: no window is left that it would fall over.
    virtual bool SdlMayStop() const { return true; }
};

// Hands out what is in SDL's queue now (not what a handler posts meanwhile), each to handle,
// until it answers false.
void DispatchSdlQueue(const std::function<bool(const SDL_Event&)>& handle);
