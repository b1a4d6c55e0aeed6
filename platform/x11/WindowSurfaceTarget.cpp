/*
 * Lets the presenter draw in SDL's window surface, then sends the given rectangles, or everything
 * when count is 0.
 */
#include "x11/WindowSurfaceTarget.h"

#include <SDL.h>

SDL_Surface* TWindowSurfaceTarget::Acquire() { return SDL_GetWindowSurface(FWindow.Sdl()); }

bool TWindowSurfaceTarget::Send(const SDL_Rect* rects, int count) {
    return (count > 0 ? SDL_UpdateWindowSurfaceRects(FWindow.Sdl(), rects, count)
                      : SDL_UpdateWindowSurface(FWindow.Sdl())) == 0;
}
