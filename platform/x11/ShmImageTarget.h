#pragma once
// The present target of an X11 window on a 24-bit visual of 0x00RRGGBB pixels: an image in memory
// shared with the server (MIT-SHM) holding only the part of the window the picture covers, sent
// with XShmPutImage; the bars are filled by the server. SDL's window surface would hold the whole
// window: at 3840 x 2160 letterboxed, 8 MB of black.

#include "ddraw/sdl/PresentTarget.h"
#include "x11/TargetWindow.h"

#include <memory>

struct _XDisplay;
struct _XGC;
struct _XImage;

class TShmImageTarget final : public IPresentTarget {
public:
    // Null where the window is not an X11 one, its visual's pixels are not 0x00RRGGBB words in
    // this machine's byte order, or the server shares no memory with us (another host).
    static std::unique_ptr<TShmImageTarget> ForWindow(TTargetWindow window);
    ~TShmImageTarget() override;
    TShmImageTarget(const TShmImageTarget&) = delete;
    TShmImageTarget& operator=(const TShmImageTarget&) = delete;

    void SetPicture(int width, int height, TFrameFitMode fit) override;
    // At the size of the picture's place in the window (a new one when that changes).
    SDL_Surface* Acquire() override;
    std::optional<TTargetArea> Area() const override { return FArea; }
    bool Send(const SDL_Rect* rects, int count) override;
    bool Broken() const override { return FWindow.Gone(); }
    bool WantsFrame() override { return FWindow.Seen(); }

private:
    explicit TShmImageTarget(TTargetWindow window);
    // A shared image of the size; false when the server or the system refuses one.
    bool MakeImage(int width, int height);
    void Release();
    void FillBars();

    TTargetWindow FWindow;
    _XDisplay* FDisplay = nullptr; // SDL's connection
    unsigned long FXWindow = 0;
    void* FVisual = nullptr;
    int FDepth = 0;
    _XGC* FGc = nullptr;
    int FPictureWidth = 0;
    int FPictureHeight = 0;
    TFrameFitMode FFit = TFrameFitMode::Letterbox;
    std::optional<TTargetArea> FArea;
    int FImageWidth = 0;
    int FImageHeight = 0;
    struct TShared;
    std::unique_ptr<TShared> FShared; // the segment and the server's hold on it
    _XImage* FImage = nullptr;
    SDL_Surface* FSurface = nullptr;
};
