// cover_client: another program taking the full screen, for the tests of what the saver does
// behind it: one xdg toplevel (app_id "cover") asking for full screen on the output the
// compositor picks, filled with one colour, until it is ended. Each configure it gets is
// printed as "configure WIDTH HEIGHT fullscreen|windowed", so a test can read what the
// compositor made of it.
//
//   cover_client [--insist] [RRGGBB]
//
// --insist: asks for full screen again whenever a configure says another window took it.
// Exits with 2 where the compositor offers no xdg-shell or shared memory.

#include <wayland-client.h>
#include <xdg-shell-client-protocol.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

struct TCover {
    wl_compositor* Compositor = nullptr;
    wl_shm* Shm = nullptr;
    xdg_wm_base* WmBase = nullptr;
    wl_surface* Surface = nullptr;
    wl_buffer* Buffer = nullptr;
    uint32_t Colour = 0xC03080;
    int32_t Width = 0, Height = 0; // from the last configure (0: ours to choose)
    int32_t BufferWidth = 0, BufferHeight = 0;
    bool FullScreen = false;
    bool Insist = false; // asks for full screen again whenever it loses it
    xdg_toplevel* Toplevel = nullptr;
};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* cover = static_cast<TCover*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !cover->Compositor)
        cover->Compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !cover->Shm)
        cover->Shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && !cover->WmBase)
        cover->WmBase =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
}

void GlobalRemoved(void*, wl_registry*, uint32_t) {}

void Ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }

// A buffer of the configured size in the one colour; the last one is dropped once the
// compositor has the new one attached (a shm buffer may be destroyed while attached).
bool Paint(TCover& cover) {
    const int32_t width = cover.Width > 0 ? cover.Width : 1024;
    const int32_t height = cover.Height > 0 ? cover.Height : 768;
    if (cover.Buffer && width == cover.BufferWidth && height == cover.BufferHeight) return true;
    const size_t size = size_t(width) * size_t(height) * 4;
    const int fd = memfd_create("cover", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(size)) != 0) return false;
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) return false;
    auto* pixel = static_cast<uint32_t*>(pixels);
    for (size_t i = 0; i < size / 4; ++i) pixel[i] = cover.Colour;
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(cover.Shm, fd, int32_t(size));
    close(fd);
    if (cover.Buffer) wl_buffer_destroy(cover.Buffer);
    cover.Buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    cover.BufferWidth = width;
    cover.BufferHeight = height;
    wl_surface_attach(cover.Surface, cover.Buffer, 0, 0);
    wl_surface_damage(cover.Surface, 0, 0, INT32_MAX, INT32_MAX);
    return true;
}

void SurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
    auto* cover = static_cast<TCover*>(data);
    xdg_surface_ack_configure(surface, serial);
    if (!Paint(*cover)) std::exit(1);
    wl_surface_commit(cover->Surface);
}

void ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array* states) {
    auto* cover = static_cast<TCover*>(data);
    cover->Width = width;
    cover->Height = height;
    cover->FullScreen = false;
    const auto* state = static_cast<const uint32_t*>(states->data);
    for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i)
        cover->FullScreen = cover->FullScreen || state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN;
    std::printf("configure %d %d %s\n", width, height,
                cover->FullScreen ? "fullscreen" : "windowed");
    std::fflush(stdout);
    if (cover->Insist && !cover->FullScreen && width > 0)
        xdg_toplevel_set_fullscreen(cover->Toplevel, nullptr);
}

void ToplevelClose(void*, xdg_toplevel*) { std::exit(0); }

// Events of later versions than the one bound; never sent.
void ConfigureBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void Capabilities(void*, xdg_toplevel*, wl_array*) {}

} // namespace

int main(int argc, char** argv) {
    TCover cover;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--insist") == 0)
            cover.Insist = true;
        else
            cover.Colour = uint32_t(std::strtoul(argv[i], nullptr, 16));
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return 1;
    static const wl_registry_listener RegistryListener{Global, GlobalRemoved};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &cover);
    wl_display_roundtrip(display);
    if (!cover.Compositor || !cover.Shm || !cover.WmBase) return 2;
    static const xdg_wm_base_listener BaseListener{Ping};
    xdg_wm_base_add_listener(cover.WmBase, &BaseListener, &cover);

    cover.Surface = wl_compositor_create_surface(cover.Compositor);
    xdg_surface* surface = xdg_wm_base_get_xdg_surface(cover.WmBase, cover.Surface);
    static const xdg_surface_listener SurfaceListener{SurfaceConfigure};
    xdg_surface_add_listener(surface, &SurfaceListener, &cover);
    xdg_toplevel* toplevel = cover.Toplevel = xdg_surface_get_toplevel(surface);
    static const xdg_toplevel_listener ToplevelListener{ToplevelConfigure, ToplevelClose,
                                                        ConfigureBounds, Capabilities};
    xdg_toplevel_add_listener(toplevel, &ToplevelListener, &cover);
    xdg_toplevel_set_title(toplevel, "Cover");
    xdg_toplevel_set_app_id(toplevel, "cover");
    xdg_toplevel_set_fullscreen(toplevel, nullptr);
    wl_surface_commit(cover.Surface);
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
