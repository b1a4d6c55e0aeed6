#include "ddraw/sdl/MemoryTarget.h"

#include <SDL.h>

bool TMemoryTarget::Send(const SDL_Rect* rects, int count) {
    // What a window would show: only what is sent reaches it.
    if (!FScreen) return true;
    if (count == 0) return SDL_BlitSurface(FSurface, nullptr, FScreen, nullptr) == 0;
    for (int i = 0; i < count; ++i) {
        SDL_Rect from = rects[i], to = rects[i];
        if (SDL_BlitSurface(FSurface, &from, FScreen, &to) != 0) return false;
    }
    return true;
}
