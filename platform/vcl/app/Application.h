#pragma once
// The application object: starts SDL, owns the forms, runs the message loop, turns
// SIGTERM and SIGINT into a close request of the main form, and shows exceptions that
// escape an event handler. `Application` is the program's one instance.

#include "base/WinTypes.h"
#include "vcl/app/Desktop.h"
#include "vcl/app/DisplayServer.h"
#include "vcl/app/Form.h"
#include "win32/WindowApplication.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TSignalBridge;
class TSignalWatch;
class TTimer;
struct TTimerChannel;
union SDL_Event;

class TApplication final : public IWindowApplication, private IDesktopEvents {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Starts SDL's timer and event parts, opens the desktop of the display server chosen
    // (OpenDesktop.h) and takes over SIGTERM and SIGINT. Without a display the desktop is
    // the null one (see VideoError) and the rest still works.
    void Initialize();
    // The same on a desktop handed in (a test's); kept only where none with video is open.
    void Initialize(std::unique_ptr<IDesktop> desktop);
    // The server the desktop is opened on (X11 unless set); set before Initialize.
    void SetDisplayServer(TDisplayServerChoice choice) { FDisplayServer = choice; }
    // The server the desktop is on (X11 where Wayland was only tried).
    TDisplayServer DisplayServer() const;
    bool VideoAvailable() const { return FDesktop->Video(); }
    // The desktop the forms cover; the null desktop until Initialize.
    IDesktop& Desktop() const { return *FDesktop; }
    // One line naming why there is no video; empty while there is.
    const std::string& VideoError() const { return FDesktop->NoVideoReason(); }

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& title) { FTitle = title; }

    // The window another program made (a daemon's, a settings preview's) that forms draw
    // in instead of covering the displays; none by default. Set before the form is made.
    void SetTargetWindow(std::optional<HWND> window) { FTargetWindow = window; }
    std::optional<HWND> TargetWindow() const { return FTargetWindow; }

    // The forms are the desktop's moving wallpaper: under every window, taking no keys (no
    // key reaches a form then). Set before the form is made.
    void SetWallpaper(bool wallpaper) { FWallpaper = wallpaper; }
    bool Wallpaper() const { return FWallpaper; }
    // The one output (by its connector name) the forms cover, where the desktop names its
    // outputs; empty: every one.
    void SetOutputName(std::string name) { FOutputName = std::move(name); }
    const std::string& OutputName() const { return FOutputName; }

    // Constructs a form and runs its FormCreate; the first form becomes the main form. An
    // exception from FormCreate is shown and the form stays.
    template <class T, class... Args>
    T* CreateForm(Args&&... args) {
        auto form = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = form.get();
        AddForm(std::move(form));
        return raw;
    }

    // Shows the main form and dispatches messages until the quit request is reached.
    // Returns at once when there is no main form.
    void Run();
    // Dispatches the messages already waiting and returns; returns at once when none are.
    void ProcessMessages();
    // Posts the quit request; the loop ends when it reaches it.
    void Terminate();
    bool Terminated() const { return FTerminated; }

    // A modal message box with the exception's text, captioned with the title.
    void ShowException(const std::exception& e);
    // For use inside a catch block: hands the current exception to OnException when set,
    // otherwise to ShowException.
    void HandleException();
    std::function<void(const std::exception&)> OnException;

    TForm* MainForm() const { return FMainForm; }
    // The form owning the native window (any of its windows); null for none.
    TForm* FindForm(HWND window) const;
    std::vector<TForm*> Forms() const;
    // Destroys every form, the last created first.
    void DestroyForms();
    // Destroys the forms, stops SDL and gives the signals back: the end of the program, or
    // of a test that must leave no connection to its display server behind.
    void Shutdown();

    // The message box behind MessageBoxA: owned by the form's window when owner is one.
    int MessageBox(HWND owner, const std::string& text, const std::string& caption,
                   UINT type) override;
    bool DrawsInForeignWindow() const override;
    std::optional<bool> OwnWindowShown(HWND window) const override;
    // Finished in Shutdown, after the windows have gone and before SDL stops.
    void AddSdlWork(ISdlWork& work) override;
    void RemoveSdlWork(ISdlWork& work) override;

    // The keyboard grab on the forms' own windows while the saver runs (never on windows
    // another program made); windows created later get it too.
    void SetKeyboardGrab(bool grab) override;
    bool KeyboardGrab() const { return FKeyboardGrab; }

    // For TTimer.
    bool EnsureEvents();
    uint32_t TimerEventType() const { return FEventBase; }
    TTimerChannel* AcquireTimerChannel(TTimer* owner);
    void ReleaseTimerChannel(TTimerChannel* channel);
    // The channel's first tick is due a period from now.
    void StartTicks(TTimerChannel& channel, uint32_t interval);
    // Posts a tick event for the channel unless one waits already.
    void PostTick(TTimerChannel& channel);
    // From any thread, after posting an event: a loop waiting on the display server looks
    // at SDL's queue at once.
    void WakeLoop();

private:
    void AddForm(std::unique_ptr<TForm> form);
    void DispatchTimer(const SDL_Event& event);
    // Posts the ticks whose period is over, and gives how long the loop may wait for the
    // next one, at most limitMs.
    int PostDueTicks(int limitMs);
    void DispatchSignal();
    // The loop looks at least every 100 ms, so a change of monitors is followed well within
    // a second.
    void FollowMonitors();
    uint32_t QuitEventType() const { return FEventBase + 1; }
    // Posted when a signal comes, only to end the wait; the loop then takes the request.
    uint32_t SignalEventType() const { return FEventBase + 2; }

    // What the desktop hands out.
    void DesktopKeyDown(HWND window, WORD key, TShiftState shift) override;
    void DesktopWindowLost(HWND window, bool destroyed) override;
    void DesktopWindowExposed(HWND window) override;
    void DesktopSightChanged(HWND window) override;
    void DesktopKeyboardTaken() override;
    void DesktopOutputsChanged() override;
    bool DesktopPosted(const SDL_Event& event) override;

    std::string FTitle = "Ostrelle";
    std::vector<std::unique_ptr<TForm>> FForms;
    TForm* FMainForm = nullptr;
    std::vector<std::unique_ptr<TTimerChannel>> FTimerChannels;
    std::unique_ptr<TSignalBridge> FSignals;
    std::unique_ptr<TSignalWatch> FSignalWatch; // from Initialize to Shutdown
    uint32_t FEventBase = 0;
    bool FEventsStarted = false;
    bool FTerminated = false;
    bool FQuitRequested = false; // Terminate ran; the loop may not have reached the request yet
    bool FKeyboardGrab = false;
    std::optional<HWND> FTargetWindow;
    bool FWallpaper = false;
    std::string FOutputName;
    TDisplayServerChoice FDisplayServer;
    std::unique_ptr<IDesktop> FDesktop;
    std::atomic<int> FWakeFd{-1};    // an eventfd the desktop's wait ends on, kept till the end
    std::vector<ISdlWork*> FSdlWork; // owned by whoever added it, who removes it
};

extern TApplication Application;
