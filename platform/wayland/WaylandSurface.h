#pragma once
// The picture of one Wayland surface (one of our own client's, or an SDL window's on SDL's
// Wayland driver) in shared-memory buffers of our own attached to it. SDL2 has no window surface of
// its own there: it would make one through a GL renderer, loading Mesa even where no GPU exists.
// The buffers take the size the window asks for the picture: the frame's own under a viewport
// of our own client's (the compositor scales), else the output's real pixels (SDL sets the
// surface's buffer scale for a window that allows high DPI).

#include "ddraw/pixels/FrameFit.h"
#include "ddraw/sdl/PresentTarget.h"

#include <SDL_rect.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct SDL_Surface;
struct wl_display;
struct wl_surface;
struct wl_event_queue;
struct wl_registry;
struct wl_shm;
struct wl_buffer;
struct wl_callback;

class TWaylandSurface final : public IPresentTarget {
public:
    // For a surface of the saver's own client; pixelSize tells the size the buffers must
    // have now for a picture of that size and fit (0x0: none can be shown yet). Null when the
    // compositor offers no shared memory.
    using TPixelSize = std::function<void(int pictureWidth, int pictureHeight, TFrameFitMode fit,
                                          int& width, int& height)>;
    static std::unique_ptr<TWaylandSurface> ForSurface(wl_display* display, wl_surface* surface,
                                                       TPixelSize pixelSize);
    // The picture to be shown and how: the window sizes its buffers for it.
    void SetPicture(int width, int height, TFrameFitMode fit) override {
        FPictureWidth = width;
        FPictureHeight = height;
        FFit = fit;
    }
    ~TWaylandSurface() override;
    TWaylandSurface(const TWaylandSurface&) = delete;
    TWaylandSurface& operator=(const TWaylandSurface&) = delete;

    // The surface to draw the next picture in, at the window's size in pixels; it always
    // shows the picture last sent (the same SDL_Surface object while the size stays). Null
    // when no buffer can be had (every one is still read by the compositor).
    SDL_Surface* Acquire() override;
    // Shows the surface's picture; the rectangles are what changed (none: all of it).
    bool Send(const SDL_Rect* rects, int count) override;
    // The connection to the compositor failed (it ended, or refused a request): nothing
    // shown here will be seen again.
    bool Broken() const override;
    // Whether the compositor wants the next picture: true until the first is sent, then
    // only once the frame callback asked for with the last commit came. It does not come
    // while nothing of the surface can be seen (another workspace, covered, the output off).
    bool WantsFrame() override;
    // Runs after each picture committed.
    std::function<void()> OnSent;

private:
    struct TBuffer {
        wl_buffer* Buffer = nullptr;
        uint8_t* Pixels = nullptr;
        size_t Size = 0;
        bool Busy = false;    // the compositor still reads it
        uint64_t Picture = 0; // which picture sent it holds (0: none yet)
    };

    TWaylandSurface() = default;
    bool Connect(wl_display* display, wl_surface* surface);
    static void Released(void* data, wl_buffer* buffer);
    static void FrameDone(void* data, wl_callback* callback, uint32_t time);
    bool Resize(int width, int height);
    void FreeBuffers();
    TBuffer* MakeBuffer();

    TPixelSize FPixelSize;
    int FPictureWidth = 0;
    int FPictureHeight = 0;
    TFrameFitMode FFit = TFrameFitMode::Letterbox;
    wl_display* FDisplay = nullptr;
    wl_surface* FSurface = nullptr;
    wl_event_queue* FQueue = nullptr;
    wl_registry* FRegistry = nullptr;
    wl_shm* FShm = nullptr;
    wl_surface* FQueuedSurface = nullptr; // the surface, its new objects on FQueue
    wl_callback* FFrame = nullptr;        // the frame callback asked for, not yet come
    int FWidth = 0;
    int FHeight = 0;
    std::vector<std::unique_ptr<TBuffer>> FBuffers;
    TBuffer* FCurrent = nullptr; // the one Acquire handed out; holds the last picture
    TBuffer* FShown = nullptr;   // the one last sent
    SDL_Surface* FView = nullptr;
    uint64_t FPictures = 0;            // pictures sent so far
    bool FShownWhole = true;           // the last one was sent whole
    std::vector<SDL_Rect> FShownRects; // else the parts it changed
};
