/*
 * Copies finished pixels onto an optional screen surface by one of two routes. Send blits
 * rectangles from the drawing surface; the staged route repeats Block and SendBlock for each area,
 * then EndFrame blackens the bars. Block records the size that SendBlock copies by, so each block
 * must be sent before the next is requested.
 */
#include "ddraw/sdl/MemoryTarget.h"

#include <SDL.h>

#include <algorithm>

bool TMemoryTarget::Send(const SDL_Rect* rects, int count) {
    // What a window would show: only what is sent reaches it.
    if (!FScreen) return true;
    if (count == 0) return SDL_BlitSurface(FSurface, nullptr, FScreen, nullptr) == 0;
    for (int i = 0; i < count; ++i) {
        // SDL writes the clipped rectangle back into the destination argument, so the caller's
        // const ones are copied.
        SDL_Rect from = rects[i], to = rects[i];
        if (SDL_BlitSurface(FSurface, &from, FScreen, &to) != 0) return false;
    }
    return true;
}

bool TMemoryTarget::BeginFrame(int32_t& windowWidth, int32_t& windowHeight) {
    windowWidth = FSurface->w;
    windowHeight = FSurface->h;
    return true;
}

uint32_t* TMemoryTarget::Block(int32_t width, int32_t height, int32_t& pitch) {
    // Multiplied in 64 bits so a large request can't wrap; on null the presenter retries with half
    // the rows.
    if (int64_t(width) * height > int64_t(FBlock.size())) return nullptr;
    FBlockWidth = width;
    FBlockHeight = height;
    pitch = width * 4;
    return FBlock.data();
}

void TMemoryTarget::SendBlock(int32_t x, int32_t y) {
    if (FScreen) {
        for (int32_t row = 0; row < FBlockHeight; ++row) {
            if (y + row < 0 || y + row >= FScreen->h) continue;
            auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(FScreen->pixels) +
                                                   ptrdiff_t(y + row) * FScreen->pitch);
            std::copy_n(FBlock.data() + ptrdiff_t(row) * FBlockWidth, FBlockWidth, to + x);
        }
    }
    // What a block held is gone once it is sent: a picture must never rely on it.
    std::fill(FBlock.begin(), FBlock.end(), 0xFFFF00FFu);
}

bool TMemoryTarget::EndFrame(const SDL_Rect* picture) {
    // A null picture means only changes were sent, so the bars stay as they are.
    if (!FScreen || !picture) return true;
    const Uint32 black = SDL_MapRGB(FScreen->format, 0, 0, 0);
    // The side bars span just the picture's rows, so no bar overlaps another.
    const SDL_Rect bars[4] = {
        {0, 0, FScreen->w, picture->y},
        {0, picture->y + picture->h, FScreen->w, FScreen->h - picture->y - picture->h},
        {0, picture->y, picture->x, picture->h},
        {picture->x + picture->w, picture->y, FScreen->w - picture->x - picture->w, picture->h},
    };
    for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0 && SDL_FillRect(FScreen, &bar, black) != 0) return false;
    return true;
}
