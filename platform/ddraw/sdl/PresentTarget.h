#pragma once
// A window's picture that the presenter draws on the CPU into buffers its window system
// provides, where SDL has no window surface for the window (the surfaces of our own Wayland
// client, platform/wayland). The presenter converts into the surface Acquire hands out and
// sends the rectangles it drew; the target knows the window's real pixel size, keeps what it
// sent for the next picture, and says whether a frame now would be seen.

#include "ddraw/pixels/FrameFit.h"

struct SDL_Surface;
struct SDL_Rect;

class IPresentTarget {
public:
    virtual ~IPresentTarget() = default;
    // The picture to be shown and how: the buffers' size may follow it.
    virtual void SetPicture(int width, int height, TFrameFitMode fit) = 0;
    // The surface to draw the next picture in, at the window's size in pixels; it shows the
    // picture last sent. Null when none can be had now (no size yet, every buffer in use).
    virtual SDL_Surface* Acquire() = 0;
    // Shows the surface's picture; the rectangles are what changed (none: all of it).
    virtual bool Send(const SDL_Rect* rects, int count) = 0;
    // The window system went away: nothing shown here will be seen again.
    virtual bool Broken() const = 0;
    // False while nothing of the window can be seen.
    virtual bool WantsFrame() = 0;
};
