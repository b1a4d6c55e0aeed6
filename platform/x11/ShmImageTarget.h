#pragma once
// The present target of an X11 window on a 24-bit visual of 0x00RRGGBB pixels: the server keeps
// the window's picture, so the changed rectangles are written one after another into a block of
// memory shared with the server (MIT-SHM) and sent with XShmPutImage as they come, and the bars
// are filled by the server. The block holds a third of the picture's part of the window, not all
// of it (1.9 MB at 800 x 600, 25 MB at 3840 x 2160 letterboxed); the blocks of the next frames
// follow, and a block that finds no room left waits until the server has read all before it.

#include "ddraw/sdl/PresentTarget.h"
#include "x11/TargetWindow.h"

#include <memory>

struct _XDisplay;
struct _XGC;
struct _XImage;

class TShmImageTarget final : public IPresentTarget, private IStagedTarget {
public:
    // Null where the window is not an X11 one, its visual's pixels are not 0x00RRGGBB words in
    // this machine's byte order, or the server shares no memory with us (another host).
    static std::unique_ptr<TShmImageTarget> ForWindow(TTargetWindow window);
    ~TShmImageTarget() override;
    TShmImageTarget(const TShmImageTarget&) = delete;
    TShmImageTarget& operator=(const TShmImageTarget&) = delete;

    void SetPicture(int width, int height, TFrameFitMode fit) override;
    // Drawn block by block only (Staged).
    SDL_Surface* Acquire() override { return nullptr; }
    bool Send(const SDL_Rect*, int) override { return false; }
    bool Broken() const override { return FWindow.Gone(); }
    bool WantsFrame() override { return FWindow.Seen(); }
    IStagedTarget* Staged() override { return this; }

private:
    explicit TShmImageTarget(TTargetWindow window);
    bool BeginFrame(int32_t& windowWidth, int32_t& windowHeight) override;
    uint32_t* Block(int32_t width, int32_t height, int32_t& pitch) override;
    void SendBlock(int32_t x, int32_t y) override;
    bool EndFrame(const SDL_Rect* picture) override;
    // A shared segment of that many bytes; false when the server or the system refuses one.
    bool MakeSegment(size_t bytes);
    void Release();
    // The server has read every block sent: their memory may be written again.
    void WaitForReads();
    void FillBars(const SDL_Rect& picture, int32_t windowWidth, int32_t windowHeight);

    TTargetWindow FWindow;
    _XDisplay* FDisplay = nullptr; // SDL's connection
    unsigned long FXWindow = 0;
    void* FVisual = nullptr;
    int FDepth = 0;
    _XGC* FGc = nullptr;
    int FPictureWidth = 0;
    int FPictureHeight = 0;
    TFrameFitMode FFit = TFrameFitMode::Letterbox;
    int32_t FWindowWidth = 0;
    int32_t FWindowHeight = 0;
    struct TShared;
    std::unique_ptr<TShared> FShared; // the segment and the server's hold on it
    size_t FBytes = 0;                // the segment's size
    size_t FUsed = 0;                 // bytes handed out since the server last caught up
    bool FReadsPending = false;       // blocks were sent since then
    // The image the next put sends: its data and size are the block's.
    _XImage* FImage = nullptr;
};
