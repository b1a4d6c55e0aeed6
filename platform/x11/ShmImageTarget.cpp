#include "x11/ShmImageTarget.h"

#include "win32/XErrorTrap.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>

struct TShmImageTarget::TShared {
    XShmSegmentInfo Info{};
    bool Attached = false;
};

std::unique_ptr<TShmImageTarget> TShmImageTarget::ForWindow(TTargetWindow window) {
    static_assert(std::endian::native == std::endian::little,
                  "the presenter writes 0xFFRRGGBB words in little-endian order");
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* sdl = window.Sdl();
    if (!sdl || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    Display* display = info.info.x11.display;
    if (!XShmQueryExtension(display)) return nullptr;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, info.info.x11.window, &attributes)) return nullptr;
    const Visual* visual = attributes.visual;
    // Xvfb's default visual at depth 24 is a DirectColor one whose maps start as TrueColor's.
    if (!visual || (visual->c_class != TrueColor && visual->c_class != DirectColor) ||
        attributes.depth != 24 || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
        visual->blue_mask != 0xFF)
        return nullptr;
    std::unique_ptr<TShmImageTarget> target(new TShmImageTarget(std::move(window)));
    target->FDisplay = display;
    target->FXWindow = info.info.x11.window;
    target->FVisual = attributes.visual;
    target->FDepth = attributes.depth;
    target->FGc = XCreateGC(display, target->FXWindow, 0, nullptr);
    if (!target->FGc) return nullptr;
    XSetForeground(display, target->FGc, BlackPixel(display, DefaultScreen(display)));
    // One small segment tried now: a server on another host refuses to attach it.
    if (!target->MakeSegment(4096)) return nullptr;
    target->Release();
    return target;
}

TShmImageTarget::TShmImageTarget(TTargetWindow window) : FWindow(std::move(window)) {}

TShmImageTarget::~TShmImageTarget() {
    Release();
    if (FGc) XFreeGC(FDisplay, FGc);
}

void TShmImageTarget::Release() {
    if (FShared && FShared->Attached) {
        XShmDetach(FDisplay, &FShared->Info);
        XSync(FDisplay, False); // the server lets go before the memory does
    }
    if (FImage) {
        FImage->data = nullptr; // the segment's, detached below
        XDestroyImage(FImage);
    }
    FImage = nullptr;
    if (FShared && FShared->Info.shmaddr) shmdt(FShared->Info.shmaddr);
    FShared.reset();
    FBytes = FUsed = 0;
    FReadsPending = false;
}

bool TShmImageTarget::MakeSegment(size_t bytes) {
    Release();
    FShared = std::make_unique<TShared>();
    XShmSegmentInfo& info = FShared->Info;
    info.shmid = -1;
    // The image's size is set for each block before it is sent.
    FImage = XShmCreateImage(FDisplay, static_cast<Visual*>(FVisual), unsigned(FDepth), ZPixmap,
                             nullptr, &info, 1, 1);
    if (!FImage || FImage->bits_per_pixel != 32 || FImage->byte_order != LSBFirst) {
        Release();
        return false;
    }
    info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (info.shmid < 0) {
        Release();
        return false;
    }
    void* memory = shmat(info.shmid, nullptr, 0);
    // Marked for removal at once: it goes with the last detach, also if the process dies.
    shmctl(info.shmid, IPC_RMID, nullptr);
    if (memory == reinterpret_cast<void*>(-1)) {
        Release();
        return false;
    }
    info.shmaddr = FImage->data = static_cast<char*>(memory);
    info.readOnly = False;
    {
        TXErrorTrap trap(FDisplay);
        FShared->Attached = XShmAttach(FDisplay, &info) != 0;
        if (trap.Failed()) FShared->Attached = false;
    }
    if (!FShared->Attached) {
        Release();
        return false;
    }
    FBytes = bytes;
    return true;
}

void TShmImageTarget::SetPicture(int width, int height, TFrameFitMode fit) {
    FPictureWidth = width;
    FPictureHeight = height;
    FFit = fit;
}

bool TShmImageTarget::BeginFrame(int32_t& windowWidth, int32_t& windowHeight) {
    SDL_GetWindowSize(FWindow.Sdl(), &windowWidth, &windowHeight);
    if (windowWidth <= 0 || windowHeight <= 0 || FPictureWidth <= 0 || FPictureHeight <= 0)
        return false;
    const TFrameFit fit = FitFrame(FPictureWidth, FPictureHeight, windowWidth, windowHeight, FFit);
    if (fit.Width <= 0 || fit.Height <= 0) return false;
    // A third of the picture's part holds what a frame usually changes (the sea, the gulls,
    // the clock), so that most frames are sent without waiting for the server.
    const size_t bytes =
        std::max(size_t(fit.Width) * size_t(fit.Height) / 3, size_t(fit.Width) * 16) * 4;
    if (!FShared || bytes != FBytes) {
        if (!MakeSegment(bytes)) return false;
    }
    FWindowWidth = windowWidth;
    FWindowHeight = windowHeight;
    return true;
}

void TShmImageTarget::WaitForReads() {
    // One round trip: the server handles requests in order, so every put before it is done.
    if (FReadsPending) XSync(FDisplay, False);
    FReadsPending = false;
    FUsed = 0;
}

uint32_t* TShmImageTarget::Block(int32_t width, int32_t height, int32_t& pitch) {
    if (!FShared || width <= 0 || height <= 0) return nullptr;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    if (bytes > FBytes) return nullptr;
    if (FUsed + bytes > FBytes) WaitForReads();
    FImage->data = FShared->Info.shmaddr + FUsed;
    FImage->width = width;
    FImage->height = height;
    FImage->bytes_per_line = width * 4;
    FUsed += bytes;
    pitch = width * 4;
    return reinterpret_cast<uint32_t*>(FImage->data);
}

void TShmImageTarget::SendBlock(int32_t x, int32_t y) {
    if (!FShared) return;
    XShmPutImage(FDisplay, FXWindow, FGc, FImage, 0, 0, x, y, unsigned(FImage->width),
                 unsigned(FImage->height), False);
    FReadsPending = true;
}

void TShmImageTarget::FillBars(const SDL_Rect& picture, int32_t windowWidth, int32_t windowHeight) {
    const int right = picture.x + picture.w;
    const int bottom = picture.y + picture.h;
    const XRectangle bars[4] = {
        {0, 0, static_cast<unsigned short>(windowWidth), static_cast<unsigned short>(picture.y)},
        {0, static_cast<short>(bottom), static_cast<unsigned short>(windowWidth),
         static_cast<unsigned short>(std::max(windowHeight - bottom, 0))},
        {0, static_cast<short>(picture.y), static_cast<unsigned short>(picture.x),
         static_cast<unsigned short>(picture.h)},
        {static_cast<short>(right), static_cast<short>(picture.y),
         static_cast<unsigned short>(std::max(windowWidth - right, 0)),
         static_cast<unsigned short>(picture.h)},
    };
    XRectangle some[4];
    int count = 0;
    for (const XRectangle& bar : bars)
        if (bar.width > 0 && bar.height > 0) some[count++] = bar;
    if (count > 0) XFillRectangles(FDisplay, FXWindow, FGc, some, count);
}

bool TShmImageTarget::EndFrame(const SDL_Rect* picture) {
    if (!FShared) return false;
    if (picture) FillBars(*picture, FWindowWidth, FWindowHeight);
    // Sent, not waited for: the next frames' blocks follow in the segment, and only a block
    // that would reach past its end waits for the server (one round trip) and starts again
    // at its beginning. The server is long done by then; most frames wait for nothing.
    XFlush(FDisplay);
    return true;
}
