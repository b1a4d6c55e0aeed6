#pragma once
// A present target on surfaces in memory that the caller owns and reads (tests, benchmarks):
// drawn as a window surface is; what is sent is copied onto the screen surface, where one is
// given (of the same size and format), as a window would show it. Staged (a block size in
// pixels given), it keeps no picture and sends block by block onto the screen, as an X11
// window's shared image does.

#include "ddraw/sdl/PresentTarget.h"

#include <vector>

class TMemoryTarget final : public IPresentTarget, private IStagedTarget {
public:
    TMemoryTarget(SDL_Surface* surface, SDL_Surface* screen, int32_t blockPixels = 0)
        : FSurface(surface), FScreen(screen), FBlock(size_t(blockPixels)) {}

    void SetPicture(int /*width*/, int /*height*/, TFrameFitMode /*fit*/) override {}
    SDL_Surface* Acquire() override { return FSurface; }
    bool Send(const SDL_Rect* rects, int count) override;
    bool Broken() const override { return false; }
    bool WantsFrame() override { return true; }
    IStagedTarget* Staged() override { return FBlock.empty() ? nullptr : this; }

private:
    bool BeginFrame(int32_t& windowWidth, int32_t& windowHeight) override;
    uint32_t* Block(int32_t width, int32_t height, int32_t& pitch) override;
    void SendBlock(int32_t x, int32_t y) override;
    bool EndFrame(const SDL_Rect* picture) override;

    SDL_Surface* FSurface;
    SDL_Surface* FScreen;
    std::vector<uint32_t> FBlock;
    int32_t FBlockWidth = 0;
    int32_t FBlockHeight = 0;
};
