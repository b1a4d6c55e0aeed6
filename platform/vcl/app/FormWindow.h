#pragma once
// The SDL windows a form owns: one borderless window per display at that display's bounds
// (never a mode change) that asks a window manager for full screen, or one adopted foreign
// window.

#include "base/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

class TFormWindow {
public:
    ~TFormWindow(); // an adopted window is let go, not destroyed
    TFormWindow(const TFormWindow&) = delete;
    TFormWindow& operator=(const TFormWindow&) = delete;

    // One hidden black window per display. Empty, with error set, when none can be made.
    static std::vector<std::unique_ptr<TFormWindow>> CoverDisplays(const std::string& title,
                                                                   std::string& error);
    // Draws into a window another program made; null, with error set, when SDL refuses it.
    static std::unique_ptr<TFormWindow> Adopt(HWND foreign, std::string& error);

    SDL_Window* Sdl() const { return FWindow; }
    // The X11 window id, or the SDL window id when the video driver is not X11. Read
    // afresh each time: making a GL renderer for the window makes SDL recreate it.
    HWND Native() const;
    bool Foreign() const { return FForeign; }
    // Takes (or gives back) the whole keyboard for this window, whatever window has the
    // input focus; taking it again while it is held is harmless and cheap. False when the
    // server refused (another client holds it, the window is not mapped yet).
    bool HoldKeyboard(bool hold);

private:
    TFormWindow(SDL_Window* window, bool foreign);
    SDL_Window* FWindow;
    bool FForeign;
};
