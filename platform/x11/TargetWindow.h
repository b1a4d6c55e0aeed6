#pragma once
// The SDL window a present target draws in: whether SDL still knows it (a closed window's
// renderer must not be freed, and the saver must end), and whether a frame there would be
// seen, as the desktop that owns the window tells.

#include <cstdint>
#include <functional>

struct SDL_Window;

class TTargetWindow {
public:
    // seen: null where the window is always taken as seen.
    TTargetWindow(SDL_Window* window, std::function<bool()> seen);

    SDL_Window* Sdl() const { return FWindow; }
    // SDL no longer knows the window: it was closed or destroyed.
    bool Gone() const;
    bool Seen() const { return !FSeen || FSeen(); }

private:
    SDL_Window* FWindow;
    uint32_t FId;
    std::function<bool()> FSeen;
};
