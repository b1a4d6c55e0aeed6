#pragma once
// The SDL windows a form owns: one borderless window per monitor at that monitor's bounds
// (never a mode change) that asks a window manager for full screen, or one adopted foreign
// window.

#include "base/WinTypes.h"
#include "x11/MonitorLayout.h"
#include "x11/WindowSight.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;
struct _XDisplay;
struct TSightChange;

class TFormWindow {
public:
    ~TFormWindow(); // an adopted window is let go, not destroyed
    TFormWindow(const TFormWindow&) = delete;
    TFormWindow& operator=(const TFormWindow&) = delete;

    // One hidden black window per display. Empty, with error set, when none can be made.
    static std::vector<std::unique_ptr<TFormWindow>> CoverDisplays(const std::string& title,
                                                                   std::string& error);
    // Whether SDL has a display in its list, waiting up to timeoutMs for it to catch up
    // with the server: SDL2 dereferences the window's display when a window is destroyed,
    // and while a monitor changes its mode SDL's list is empty for a moment.
    static bool SdlHasDisplay(int timeoutMs = 500);
    // Windows that could not be handed back to SDL because it had no display then; SDL
    // would fall over them when it stops, so it is then not stopped (the process ends).
    static int WindowsLeftWithSdl();

    // One hidden black window covering area. SDL makes it where it can; but SDL's X11
    // driver puts every window it makes on one X screen, so on another screen the window is
    // made on connection (which must then outlive it) and handed to SDL to draw in. Null,
    // with error set, when it cannot be made.
    static std::unique_ptr<TFormWindow> CoverMonitor(_XDisplay* connection,
                                                     const TMonitorArea& area,
                                                     const std::string& title, std::string& error);
    // Draws into a window another program made; null, with error set, when SDL refuses it.
    static std::unique_ptr<TFormWindow> Adopt(HWND foreign, std::string& error);

    SDL_Window* Sdl() const { return FWindow; }
    // The X11 window id, or the SDL window id when the video driver is not X11. Read
    // afresh each time: making a GL renderer for the window makes SDL recreate it.
    HWND Native() const;
    bool Foreign() const { return FForeign; }
    // The monitor a window of CoverMonitor covers; none for the others.
    const std::optional<TMonitorArea>& Area() const { return FArea; }
    // Maps the window (raised); an adopted window is left as its owner keeps it.
    void Show();
    void Hide();
    // Unmaps the window behind SDL's back (no event of it reaches SDL any more): SDL cannot
    // hide a window while it lists no display.
    void Withdraw();
    // Takes (or gives back) the whole keyboard for this window, whatever window has the
    // input focus; taking it again while it is held is harmless and cheap. False when the
    // server refused (another client holds it, the window is not mapped yet).
    bool HoldKeyboard(bool hold);

    // What the server last told of the window's map state and visibility.
    const TWindowSight& Sight() const { return FSight; }
    void NoteSight(const TSightChange& change);
    // The DPMS state of the window's server (none on a virtual one).
    TDpmsReading ReadDpms() const;

private:
    TFormWindow(SDL_Window* window, bool foreign);
    // The window SDL makes at area; null when SDL put it on another screen or failed.
    static std::unique_ptr<TFormWindow> SdlWindowOnScreen(const TMonitorArea& area,
                                                          const std::string& title);
    SDL_Window* FWindow;
    bool FForeign;
    // A window of CoverMonitor: the connection that made it, which destroys it after SDL
    // has let it go.
    _XDisplay* FConnection = nullptr;
    unsigned long FXWindow = 0;
    std::optional<TMonitorArea> FArea;
    TWindowSight FSight;
};
