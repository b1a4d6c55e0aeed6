#pragma once
// A present target on surfaces in memory that the caller owns and reads (tests, benchmarks):
// drawn as a window surface is; what is sent is copied onto the screen surface, where one is
// given (of the same size and format), as a window would show it.

#include "ddraw/sdl/PresentTarget.h"

class TMemoryTarget final : public IPresentTarget {
public:
    TMemoryTarget(SDL_Surface* surface, SDL_Surface* screen) : FSurface(surface), FScreen(screen) {}

    void SetPicture(int /*width*/, int /*height*/, TFrameFitMode /*fit*/) override {}
    SDL_Surface* Acquire() override { return FSurface; }
    bool Send(const SDL_Rect* rects, int count) override;
    bool Broken() const override { return false; }
    bool WantsFrame() override { return true; }

private:
    SDL_Surface* FSurface;
    SDL_Surface* FScreen;
};
