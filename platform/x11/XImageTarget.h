#pragma once
// The present target of one X11 window whose visual SDL2 has no window surface for (a 30-bit
// display: 10 bits a channel): drawn as 0xFFRRGGBB like any window surface, packed into the
// visual's own pixels and sent with XPutImage. SDL would show such a window only through a GL
// renderer, loading Mesa's software rasterizer where no GPU exists.

#include "ddraw/sdl/PresentTarget.h"
#include "x11/TargetWindow.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct _XDisplay;
struct _XGC;
struct _XImage;

// Per channel, each 8-bit value as it lands in a pixel of that mask (widened or narrowed to
// the mask's bits): a pixel is the three entries of its channels or-ed.
class TChannelPacking {
public:
    // False where a mask is empty or not one run of bits.
    bool Describe(unsigned long redMask, unsigned long greenMask, unsigned long blueMask);
    uint32_t Pack(uint32_t xrgb) const {
        return FTables[0][(xrgb >> 16) & 0xFF] | FTables[1][(xrgb >> 8) & 0xFF] |
               FTables[2][xrgb & 0xFF];
    }
    void PackRow(const uint32_t* xrgb, uint32_t* target, int width) const;

private:
    std::array<std::array<uint32_t, 256>, 3> FTables{};
};

class TXImageTarget final : public IPresentTarget {
public:
    // Null where the window is not an X11 one, or its visual is not a TrueColor one whose
    // pixels the server takes as 32-bit words in this machine's byte order.
    static std::unique_ptr<TXImageTarget> ForWindow(TTargetWindow window);
    ~TXImageTarget() override;
    TXImageTarget(const TXImageTarget&) = delete;
    TXImageTarget& operator=(const TXImageTarget&) = delete;

    void SetPicture(int /*width*/, int /*height*/, TFrameFitMode /*fit*/) override {}
    // The surface to draw in, at the window's size (the same object while the size stays);
    // it holds what was drawn last. Null when no memory could be had.
    SDL_Surface* Acquire() override;
    // Sends the rectangles (all of the surface for none) to the window.
    bool Send(const SDL_Rect* rects, int count) override;
    bool Broken() const override { return FWindow.Gone(); }
    bool WantsFrame() override { return FWindow.Seen(); }

private:
    explicit TXImageTarget(TTargetWindow window) : FWindow(std::move(window)) {}
    void Release();

    TTargetWindow FWindow;
    _XDisplay* FDisplay = nullptr; // SDL's connection
    unsigned long FXWindow = 0;
    void* FVisual = nullptr;
    int FDepth = 0;
    _XGC* FGc = nullptr;
    TChannelPacking FPacking;
    int FWidth = 0;
    int FHeight = 0;
    std::vector<uint32_t> FPixels; // 0xFFRRGGBB, what the presenter draws
    std::vector<uint32_t> FPacked; // the same in the visual's pixels, read by XPutImage
    SDL_Surface* FSurface = nullptr;
    _XImage* FImage = nullptr;
};
