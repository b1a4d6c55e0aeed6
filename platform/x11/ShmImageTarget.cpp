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
    // One small image tried now: a server on another host refuses to attach the segment.
    if (!target->MakeImage(1, 1)) return nullptr;
    target->Release();
    return target;
}

TShmImageTarget::TShmImageTarget(TTargetWindow window) : FWindow(std::move(window)) {}

TShmImageTarget::~TShmImageTarget() {
    Release();
    if (FGc) XFreeGC(FDisplay, FGc);
}

void TShmImageTarget::Release() {
    if (FSurface) SDL_FreeSurface(FSurface);
    FSurface = nullptr;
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
    FImageWidth = FImageHeight = 0;
}

bool TShmImageTarget::MakeImage(int width, int height) {
    Release();
    FShared = std::make_unique<TShared>();
    XShmSegmentInfo& info = FShared->Info;
    info.shmid = -1;
    FImage = XShmCreateImage(FDisplay, static_cast<Visual*>(FVisual), unsigned(FDepth), ZPixmap,
                             nullptr, &info, unsigned(width), unsigned(height));
    if (!FImage || FImage->bits_per_pixel != 32 || FImage->byte_order != LSBFirst) {
        Release();
        return false;
    }
    info.shmid =
        shmget(IPC_PRIVATE, size_t(FImage->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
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
    FImageWidth = width;
    FImageHeight = height;
    return true;
}

void TShmImageTarget::SetPicture(int width, int height, TFrameFitMode fit) {
    FPictureWidth = width;
    FPictureHeight = height;
    FFit = fit;
}

SDL_Surface* TShmImageTarget::Acquire() {
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(FWindow.Sdl(), &windowWidth, &windowHeight);
    if (windowWidth <= 0 || windowHeight <= 0 || FPictureWidth <= 0 || FPictureHeight <= 0)
        return nullptr;
    const TFrameFit fit = FitFrame(FPictureWidth, FPictureHeight, windowWidth, windowHeight, FFit);
    if (fit.Width <= 0 || fit.Height <= 0) return nullptr;
    const TTargetArea area{windowWidth, windowHeight, fit.X, fit.Y};
    const bool sameArea = FArea && FArea->WindowWidth == area.WindowWidth &&
                          FArea->WindowHeight == area.WindowHeight && FArea->X == area.X &&
                          FArea->Y == area.Y;
    if (FSurface && sameArea && fit.Width == FImageWidth && fit.Height == FImageHeight)
        return FSurface;
    FArea.reset();
    if (!MakeImage(fit.Width, fit.Height)) return nullptr;
    FSurface = SDL_CreateRGBSurfaceWithFormatFrom(FImage->data, fit.Width, fit.Height, 32,
                                                  FImage->bytes_per_line,
                                                  uint32_t(SDL_PIXELFORMAT_RGB888));
    if (!FSurface) {
        Release();
        return nullptr;
    }
    FArea = area;
    return FSurface;
}

void TShmImageTarget::FillBars() {
    const TTargetArea& area = *FArea;
    const int right = area.X + FImageWidth;
    const int bottom = area.Y + FImageHeight;
    const XRectangle bars[4] = {
        {0, 0, static_cast<unsigned short>(area.WindowWidth), static_cast<unsigned short>(area.Y)},
        {0, static_cast<short>(bottom), static_cast<unsigned short>(area.WindowWidth),
         static_cast<unsigned short>(std::max(area.WindowHeight - bottom, 0))},
        {0, static_cast<short>(area.Y), static_cast<unsigned short>(area.X),
         static_cast<unsigned short>(FImageHeight)},
        {static_cast<short>(right), static_cast<short>(area.Y),
         static_cast<unsigned short>(std::max(area.WindowWidth - right, 0)),
         static_cast<unsigned short>(FImageHeight)},
    };
    XRectangle some[4];
    int count = 0;
    for (const XRectangle& bar : bars)
        if (bar.width > 0 && bar.height > 0) some[count++] = bar;
    if (count > 0) XFillRectangles(FDisplay, FXWindow, FGc, some, count);
}

bool TShmImageTarget::Send(const SDL_Rect* rects, int count) {
    if (!FSurface || !FArea) return false;
    const SDL_Rect whole{0, 0, FImageWidth, FImageHeight};
    if (count <= 0) {
        FillBars();
        rects = &whole;
        count = 1;
    }
    for (int i = 0; i < count; ++i) {
        const int left = std::max(rects[i].x, 0);
        const int top = std::max(rects[i].y, 0);
        const int right = std::min(rects[i].x + rects[i].w, FImageWidth);
        const int bottom = std::min(rects[i].y + rects[i].h, FImageHeight);
        if (right <= left || bottom <= top) continue;
        XShmPutImage(FDisplay, FXWindow, FGc, FImage, left, top, FArea->X + left, FArea->Y + top,
                     unsigned(right - left), unsigned(bottom - top), False);
    }
    // Sent, not waited for: a round trip a frame would wake the loop once more for nothing.
    // The next picture is drawn into the same memory 50 ms later; should the server read a
    // rectangle only then, it shows a part of the next picture a moment early, which that
    // picture's own rectangles send again: what stays on screen is always the last picture.
    XFlush(FDisplay);
    return true;
}
