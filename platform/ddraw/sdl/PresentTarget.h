#pragma once
// A window's picture that the presenter draws on the CPU into buffers its window system
// provides, where SDL has no window surface for the window (the surfaces of our own Wayland
// client, platform/wayland). The presenter converts into the surface Acquire hands out and
// sends the rectangles it drew; the target knows the window's real pixel size, keeps what it
// sent for the next picture, and says whether a frame now would be seen.

#include "ddraw/pixels/FrameFit.h"

#include <cstdint>
#include <optional>

struct SDL_Surface;
struct SDL_Rect;

// Where a target's surface lies in its window, for a surface that holds only the part the
// picture covers (the window system draws the bars).
struct TTargetArea {
    int32_t WindowWidth = 0;
    int32_t WindowHeight = 0;
    int32_t X = 0; // the window pixel of the surface's top-left corner
    int32_t Y = 0;
};

// A target that keeps no picture of its own, where the window system keeps what was sent
// (X11: the server keeps the window's pixels): each changed rectangle is written into a
// small block of shared memory and sent at once, so no copy of the whole picture is held.
class IStagedTarget {
public:
    virtual ~IStagedTarget() = default;
    // A new frame begins; the window's size in pixels. False when it has none yet.
    virtual bool BeginFrame(int32_t& windowWidth, int32_t& windowHeight) = 0;
    // Room for a block of width x height 0xFFRRGGBB words, rows pitch bytes apart, to be
    // sent with SendBlock before the next one is asked for. Null when no block of that size
    // can be had (the caller sends smaller ones).
    virtual uint32_t* Block(int32_t width, int32_t height, int32_t& pitch) = 0;
    // Shows the block last handed out with its top-left corner at window pixel (x, y).
    virtual void SendBlock(int32_t x, int32_t y) = 0;
    // The frame's blocks are all sent. Drawn whole (picture: where the picture lies), the
    // rest of the window is blackened too.
    virtual bool EndFrame(const SDL_Rect* picture) = 0;
};

class IPresentTarget {
public:
    virtual ~IPresentTarget() = default;
    // The picture to be shown and how: the buffers' size may follow it.
    virtual void SetPicture(int width, int height, TFrameFitMode fit) = 0;
    // The surface to draw the next picture in, at the window's size in pixels; it shows the
    // picture last sent. Null when none can be had now (no size yet, every buffer in use).
    virtual SDL_Surface* Acquire() = 0;
    // Where the surface last acquired lies, when it is not the whole window.
    virtual std::optional<TTargetArea> Area() const { return std::nullopt; }
    // Shows the surface's picture; the rectangles are what changed (none: all of it, and
    // whatever of the window the surface does not hold).
    virtual bool Send(const SDL_Rect* rects, int count) = 0;
    // The window system went away: nothing shown here will be seen again.
    virtual bool Broken() const = 0;
    // False while nothing of the window can be seen.
    virtual bool WantsFrame() = 0;
    // Where the target keeps no picture of its own: drawn block by block through this, never
    // through Acquire and Send.
    virtual IStagedTarget* Staged() { return nullptr; }
};
