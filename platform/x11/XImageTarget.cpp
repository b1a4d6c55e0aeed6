/*
 * Shows a picture in an X11 window from client memory: the caller draws into an SDL surface laid
 * over FPixels, and Send packs the given rectangles into FPacked in the visual's own layout and
 * puts them to the window. ForWindow refuses a window whose visual or image format does not fit,
 * and fills the packing tables before the first Acquire, which uses them. Acquire makes the
 * surface, the image and both buffers anew when the window's size changes, and Send does nothing
 * without a surface.
 */
#include "x11/XImageTarget.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>

namespace {

// The lowest bit and the width of a mask of one run of bits; width 0 for any other.
void RunOf(unsigned long mask, int& shift, int& bits) {
    shift = 0;
    bits = 0;
    // A pixel is packed into a 32-bit word, so a mask reaching beyond it is refused like an empty
    // one.
    if (mask == 0 || mask > 0xFFFFFFFFul) return;
    shift = std::countr_zero(mask);
    // A contiguous run is one less than a power of two, so it shares no bit with its successor:
    // 0x3FF00000 gives shift 20, run 0x3FF and 10 bits, while 0x5 fails since 5 & 6 is 4.
    const unsigned long run = mask >> shift;
    if ((run & (run + 1)) != 0) return; // not contiguous
    bits = std::popcount(run);
}

} // namespace

bool TChannelPacking::Describe(unsigned long redMask, unsigned long greenMask,
                               unsigned long blueMask) {
    const std::array<unsigned long, 3> masks{redMask, greenMask, blueMask};
    for (size_t channel = 0; channel < masks.size(); ++channel) {
        int shift = 0;
        int bits = 0;
        RunOf(masks[channel], shift, bits);
        if (bits == 0) return false;
        for (uint32_t value = 0; value < 256; ++value) {
            // Wider channels repeat the top bits below, so that full white stays full.
            uint32_t wide = 0;
            // For 10 bits the value is written twice and the low 6 bits dropped: 0xFF becomes
            // 0xFFFF, then 0x3FF, and 0x80 becomes 0x8080, then 0x202. For 5 bits one copy is
            // enough, and 0xFF becomes 0x1F.
            for (int filled = 0; filled < bits; filled += 8) wide = (wide << 8) | value;
            const int have = ((bits + 7) / 8) * 8;
            wide >>= have - bits;
            FTables[channel][value] = uint32_t(wide << shift);
        }
    }
    return true;
}

void TChannelPacking::PackRow(const uint32_t* xrgb, uint32_t* target, int width) const {
    for (int x = 0; x < width; ++x) target[x] = Pack(xrgb[x]);
}

std::unique_ptr<TXImageTarget> TXImageTarget::ForWindow(TTargetWindow window) {
    SDL_SysWMinfo info;
    // SDL reads the version to know the layout of the struct it is to fill, so it must be set
    // before the call.
    SDL_VERSION(&info.version);
    SDL_Window* sdl = window.Sdl();
    if (!sdl || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes))
        return nullptr;
    Visual* visual = attributes.visual;
    if (!visual || (visual->c_class != TrueColor && visual->c_class != DirectColor)) return nullptr;
    std::unique_ptr<TXImageTarget> surface(new TXImageTarget(std::move(window)));
    if (!surface->FPacking.Describe(visual->red_mask, visual->green_mask, visual->blue_mask))
        return nullptr;
    surface->FDisplay = info.info.x11.display;
    surface->FXWindow = info.info.x11.window;
    surface->FVisual = visual;
    surface->FDepth = attributes.depth;
    surface->FGc = XCreateGC(surface->FDisplay, surface->FXWindow, 0, nullptr);
    if (!surface->FGc || !surface->Acquire()) return nullptr;
    return surface;
}

TXImageTarget::~TXImageTarget() {
    Release();
    if (FGc) XFreeGC(FDisplay, FGc);
}

void TXImageTarget::Release() {
    if (FSurface) SDL_FreeSurface(FSurface);
    FSurface = nullptr;
    if (FImage) {
        FImage->data = nullptr; // the memory is FPacked's
        XDestroyImage(FImage);
    }
    FImage = nullptr;
}

SDL_Surface* TXImageTarget::Acquire() {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(FWindow.Sdl(), &width, &height);
    if (width <= 0 || height <= 0) return nullptr;
    if (FSurface && width == FWidth && height == FHeight) return FSurface;
    // Surface and image point into the two vectors, whose memory the assigns below may move, so
    // they go first.
    Release();
    FWidth = width;
    FHeight = height;
    const size_t count = size_t(width) * size_t(height);
    FPixels.assign(count, 0);
    FPacked.assign(count, FPacking.Pack(0));
    FSurface = SDL_CreateRGBSurfaceWithFormatFrom(FPixels.data(), width, height, 32, width * 4,
                                                  uint32_t(SDL_PIXELFORMAT_RGB888));
    FImage = XCreateImage(FDisplay, static_cast<Visual*>(FVisual), unsigned(FDepth), ZPixmap, 0,
                          reinterpret_cast<char*>(FPacked.data()), unsigned(width),
                          unsigned(height), 32, width * 4);
    // The packed words go out as they lie in memory: the image must take them so.
    const bool matches =
        FImage && FImage->bits_per_pixel == 32 &&
        FImage->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    // Release leaves FSurface null, so the next call tries again even at the same size.
    if (!FSurface || !matches) {
        Release();
        return nullptr;
    }
    return FSurface;
}

bool TXImageTarget::Send(const SDL_Rect* rects, int count) {
    if (!FSurface) return false;
    const SDL_Rect whole{0, 0, FWidth, FHeight};
    if (count <= 0) {
        rects = &whole;
        count = 1;
    }
    for (int i = 0; i < count; ++i) {
        const int left = std::max(rects[i].x, 0);
        const int top = std::max(rects[i].y, 0);
        // The right edge comes from the unclipped x: a rectangle at x -5 with width 20 covers
        // columns 0 to 14.
        const int right = std::min(rects[i].x + rects[i].w, FWidth);
        const int bottom = std::min(rects[i].y + rects[i].h, FHeight);
        if (right <= left || bottom <= top) continue;
        for (int y = top; y < bottom; ++y) {
            const size_t at = size_t(y) * size_t(FWidth) + size_t(left);
            FPacking.PackRow(FPixels.data() + at, FPacked.data() + at, right - left);
        }
        XPutImage(FDisplay, FXWindow, FGc, FImage, left, top, left, top, unsigned(right - left),
                  unsigned(bottom - top));
    }
    // Xlib queues its requests, and without the flush the frame could wait in the buffer.
    XFlush(FDisplay);
    return true;
}
