/*
 * Shows pictures on a Wayland surface by drawing them into shared memory that the compositor
 * reads. Acquire picks a buffer the compositor has let go, brings it up to the picture last sent
 * and hands it out; Send commits it and records what changed, which the next Acquire uses for its
 * catch-up. Release and frame events arrive on a private queue, which Acquire and WantsFrame empty
 * without blocking, so something else has to read the connection. A size change drops the buffers,
 * and Send then refuses until Acquire has succeeded again.
 */
#include "wayland/WaylandSurface.h"

#include <SDL.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The compositor lets a buffer go once the next one is committed, so two take turns; when
// neither is free it is not keeping up, and a frame is left out.
constexpr size_t MaxBuffers = 2;

// data is the address of FShm, so the bound object lands in the member itself. The names are
// compared by content, and once one wl_shm is bound a further one is ignored.
void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t /*version*/) {
    auto** shm = static_cast<wl_shm**>(data);
    if (!*shm && std::string_view(interface) == wl_shm_interface.name)
        *shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}

// Empty but needed: libwayland aborts the process when an event meets a null listener entry.
void GlobalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener RegistryListener{Global, GlobalRemoved};

} // namespace

std::unique_ptr<TWaylandSurface>
TWaylandSurface::ForSurface(wl_display* display, wl_surface* surface, TPixelSize pixelSize) {
    std::unique_ptr<TWaylandSurface> made(new TWaylandSurface());
    made->FPixelSize = std::move(pixelSize);
    // When Connect fails halfway, the destructor of made releases whatever was already created.
    if (!display || !surface || !made->Connect(display, surface)) return nullptr;
    return made;
}

bool TWaylandSurface::Connect(wl_display* display, wl_surface* surface) {
    FDisplay = display;
    FSurface = surface;
    // Our own queue: whoever dispatches the display's own queue never sees the releases.
    FQueue = wl_display_create_queue(FDisplay);
    // An object inherits the queue of the one that creates it. Made through this wrapper, the
    // registry is on FQueue from its first event, and FShm, the pools and the buffers follow it
    // there.
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(FDisplay));
    if (!FQueue || !wrapper) return false;
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), FQueue);
    FRegistry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    if (!FRegistry) return false;
    wl_registry_add_listener(FRegistry, &RegistryListener, &FShm);
    // The frame callbacks on our queue too, read whenever the loop reads the connection.
    FQueuedSurface = static_cast<wl_surface*>(wl_proxy_create_wrapper(FSurface));
    if (!FQueuedSurface) return false;
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(FQueuedSurface), FQueue);
    // The round trip delivers the registry's announcements, so FShm is set by its end if the
    // compositor offers shared memory at all.
    return wl_display_roundtrip_queue(FDisplay, FQueue) >= 0 && FShm;
}

// The display and the surface are borrowed and must outlive this object. The queue goes last,
// since the proxies destroyed before it are assigned to it.
TWaylandSurface::~TWaylandSurface() {
    FreeBuffers();
    if (FFrame) wl_callback_destroy(FFrame);
    if (FQueuedSurface) wl_proxy_wrapper_destroy(FQueuedSurface);
    if (FShm) wl_shm_destroy(FShm);
    if (FRegistry) wl_registry_destroy(FRegistry);
    if (FQueue) wl_event_queue_destroy(FQueue);
}

void TWaylandSurface::Released(void* data, wl_buffer* /*buffer*/) {
    static_cast<TBuffer*>(data)->Busy = false;
}

void TWaylandSurface::FrameDone(void* data, wl_callback* callback, uint32_t /*time*/) {
    auto* surface = static_cast<TWaylandSurface*>(data);
    wl_callback_destroy(callback);
    if (surface->FFrame == callback) surface->FFrame = nullptr;
}

// Dispatches only events already read from the socket; it neither reads nor waits. FrameDone
// clears FFrame during that call, which is why the member is tested again.
bool TWaylandSurface::WantsFrame() {
    if (!FFrame) return true;
    wl_display_dispatch_queue_pending(FDisplay, FQueue);
    return FFrame == nullptr;
}

void TWaylandSurface::FreeBuffers() {
    for (auto& buffer : FBuffers) {
        // The compositor keeps its own mapping of a buffer it still reads.
        if (buffer->Buffer) wl_buffer_destroy(buffer->Buffer);
        if (buffer->Pixels) munmap(buffer->Pixels, buffer->Size);
    }
    FBuffers.clear();
    FCurrent = FShown = nullptr;
    // SDL does not own pixels handed to it from outside, so this frees only the surface's
    // description, not the mapping.
    if (FView) SDL_FreeSurface(FView);
    FView = nullptr;
}

// Makes only the view, with no pixels yet; Acquire creates buffers on demand and points the view
// at them. As FShown is null afterwards, no old picture is copied over.
bool TWaylandSurface::Resize(int width, int height) {
    FreeBuffers();
    FWidth = width;
    FHeight = height;
    FView = SDL_CreateRGBSurfaceWithFormatFrom(nullptr, width, height, 32, width * 4,
                                               SDL_PIXELFORMAT_RGB888);
    return FView != nullptr;
}

TWaylandSurface::TBuffer* TWaylandSurface::MakeBuffer() {
    auto buffer = std::make_unique<TBuffer>();
    // Four bytes a pixel, widened before multiplying: 1920 x 1080 gives 8294400 bytes.
    buffer->Size = size_t(FWidth) * size_t(FHeight) * 4;
    const int fd = memfd_create("ostrelle-frame", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    if (ftruncate(fd, off_t(buffer->Size)) != 0) {
        close(fd);
        return nullptr;
    }
    void* pixels = mmap(nullptr, buffer->Size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    buffer->Pixels = static_cast<uint8_t*>(pixels); // zero, which is black here
    wl_shm_pool* pool = wl_shm_create_pool(FShm, fd, int32_t(buffer->Size));
    buffer->Buffer =
        wl_shm_pool_create_buffer(pool, 0, FWidth, FHeight, FWidth * 4, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive in the compositor, and our mapping outlives the
    // descriptor, of which libwayland has taken its own duplicate to send. Neither is needed any
    // longer.
    wl_shm_pool_destroy(pool);
    close(fd);
    static const wl_buffer_listener Listener{Released};
    // The listener keeps this address. It stays valid as FBuffers grows, because the vector moves
    // the owning pointers and not the TBuffer objects.
    wl_buffer_add_listener(buffer->Buffer, &Listener, buffer.get());
    FBuffers.push_back(std::move(buffer));
    return FBuffers.back().get();
}

SDL_Surface* TWaylandSurface::Acquire() {
    int width = 0, height = 0;
    FPixelSize(FPictureWidth, FPictureHeight, FFit, width, height);
    if (width <= 0 || height <= 0) return nullptr;
    if ((width != FWidth || height != FHeight || !FView) && !Resize(width, height)) return nullptr;
    wl_display_dispatch_queue_pending(FDisplay, FQueue); // the releases SDL's reads brought
    // The buffer last shown comes first: it already holds the last picture and needs no copying.
    TBuffer* chosen = FShown && !FShown->Busy ? FShown : nullptr;
    for (size_t i = 0; !chosen && i < FBuffers.size(); ++i)
        if (!FBuffers[i]->Busy) chosen = FBuffers[i].get();
    if (!chosen && FBuffers.size() < MaxBuffers) chosen = MakeBuffer();
    if (!chosen) return nullptr;
    // The caller draws only what changed since the picture last sent, so the buffer must
    // hold that picture: a buffer one picture behind needs only the parts the last one
    // changed, any other all of it.
    if (FShown && chosen != FShown) {
        // With picture 7 shown, a buffer holding 6 lacks just the rectangles of 7. One holding 5,
        // or nothing yet, or any buffer after a picture sent whole, is copied in full.
        if (chosen->Picture != 0 && chosen->Picture + 1 == FShown->Picture && !FShownWhole) {
            for (const SDL_Rect& rect : FShownRects)
                for (int y = rect.y; y < rect.y + rect.h; ++y) {
                    // Byte offset of the row's first pixel: at width 800, x 10 and y 2 it is (2 *
                    // 800 + 10) * 4 = 6440. Send has already clamped the rectangles, so the copy
                    // stays inside both buffers.
                    const size_t at = (size_t(y) * size_t(FWidth) + size_t(rect.x)) * 4;
                    std::memcpy(chosen->Pixels + at, FShown->Pixels + at, size_t(rect.w) * 4);
                }
        } else {
            std::memcpy(chosen->Pixels, FShown->Pixels, chosen->Size);
        }
        chosen->Picture = FShown->Picture;
    }
    FCurrent = chosen;
    FView->pixels = chosen->Pixels;
    return FView;
}

bool TWaylandSurface::Send(const SDL_Rect* rects, int count) {
    if (!FCurrent) return false;
    wl_surface_attach(FSurface, FCurrent->Buffer, 0, 0);
    // Damage in buffer pixels exists only from version 4 of wl_surface. Otherwise the whole
    // surface is marked, in surface units, which needs no conversion for the buffer scale.
    if (count > 0 && wl_proxy_get_version(reinterpret_cast<wl_proxy*>(FSurface)) >= 4) {
        for (int i = 0; i < count; ++i)
            wl_surface_damage_buffer(FSurface, rects[i].x, rects[i].y, rects[i].w, rects[i].h);
    } else {
        wl_surface_damage(FSurface, 0, 0, INT32_MAX, INT32_MAX);
    }
    // Must precede the commit, which is what the callback belongs to. At most one is outstanding,
    // and asking through the wrapper brings its event to FQueue.
    if (!FFrame) {
        static const wl_callback_listener FrameListener{FrameDone};
        FFrame = wl_surface_frame(FQueuedSurface);
        if (FFrame) wl_callback_add_listener(FFrame, &FrameListener, this);
    }
    wl_surface_commit(FSurface);
    FCurrent->Busy = true;
    // Counted up first, so sent pictures start at 1 and 0 keeps meaning an empty buffer.
    FCurrent->Picture = ++FPictures;
    FShown = FCurrent;
    FShownWhole = count <= 0;
    FShownRects.clear();
    for (int i = 0; i < count; ++i) {
        // Kept inside the buffer: they say where the next buffer must catch up.
        const int x = std::clamp(rects[i].x, 0, FWidth), y = std::clamp(rects[i].y, 0, FHeight);
        // The lower bound x keeps the width from going negative. At width 800, x -10 with w 30
        // becomes x 0 and width 20; x 790 with w 30 becomes width 10.
        const int right = std::clamp(rects[i].x + rects[i].w, x, FWidth);
        const int bottom = std::clamp(rects[i].y + rects[i].h, y, FHeight);
        FShownRects.push_back({x, y, right - x, bottom - y});
    }
    // EAGAIN means the socket is full: the requests stay queued in libwayland for a later flush,
    // so the picture still counts as sent.
    const bool sent = wl_display_flush(FDisplay) >= 0 || errno == EAGAIN;
    if (OnSent) OnSent();
    return sent;
}

bool TWaylandSurface::Broken() const { return wl_display_get_error(FDisplay) != 0; }
