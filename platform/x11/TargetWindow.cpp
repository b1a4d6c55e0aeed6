/*
 * Keeps a window's id beside its pointer, so a destroyed window is recognised without
 * dereferencing it.
 */
#include "x11/TargetWindow.h"

#include <SDL.h>

TTargetWindow::TTargetWindow(SDL_Window* window, std::function<bool()> seen)
    : FWindow(window), FId(window ? SDL_GetWindowID(window) : 0), FSeen(std::move(seen)) {}

bool TTargetWindow::Gone() const { return SDL_GetWindowFromID(FId) != FWindow; }
