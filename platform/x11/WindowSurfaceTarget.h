#pragma once
// An SDL window's own surface as a present target: on X11, SDL keeps it in shared memory with
// the server and sends the rectangles asked for with XShmPutImage.

#include "ddraw/sdl/PresentTarget.h"
#include "x11/TargetWindow.h"

class TWindowSurfaceTarget final : public IPresentTarget {
public:
    explicit TWindowSurfaceTarget(TTargetWindow window) : FWindow(std::move(window)) {}

    void SetPicture(int /*width*/, int /*height*/, TFrameFitMode /*fit*/) override {}
    // A resized window gets a new surface of its new size.
    SDL_Surface* Acquire() override;
    bool Send(const SDL_Rect* rects, int count) override;
    bool Broken() const override { return FWindow.Gone(); }
    bool WantsFrame() override { return FWindow.Seen(); }

private:
    TTargetWindow FWindow;
};
