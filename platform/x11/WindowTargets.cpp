/*
 * Picks how frames reach the windows and builds one target for each. The way is settled once for
 * the whole list, by asking GL when the caller leaves it open. On the surface way a window tries
 * the shared-memory image, SDL's surface and an X image in that order, and falls to a renderer
 * when all three decline.
 */
#include "x11/WindowTargets.h"

#include "x11/GpuDevice.h"
#include "x11/ShmImageTarget.h"
#include "x11/TextureTarget.h"
#include "x11/WindowSurfaceTarget.h"
#include "x11/XImageTarget.h"

#include <SDL.h>

#include <cctype>

namespace {

// Compares in lower case and anywhere in the name: "Software Rasterizer" matches "software". The
// cast keeps a negative char out of tolower, where it would be undefined.
bool IsSoftwareRasterizer(const char* rendererName) {
    std::string name(rendererName);
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "software"})
        if (name.find(word) != std::string::npos) return true;
    return false;
}

} // namespace

bool GpuRendersGl() {
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (driver && SDL_strcasecmp(driver, "software") == 0) return false;
    return HasGpuDevice("/dev") && GlRendererIsHardware();
}

bool GlRendererIsHardware() {
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe) return false;
    bool gpu = false;
    if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
        using TGetString = const unsigned char* (*)(unsigned);
        constexpr unsigned GlRenderer = 0x1F01;
        // Needs the context SDL_GL_CreateContext has just made current. The string belongs to GL,
        // so it is judged before the context is deleted.
        const auto getString = reinterpret_cast<TGetString>(SDL_GL_GetProcAddress("glGetString"));
        const unsigned char* name = getString ? getString(GlRenderer) : nullptr;
        gpu = name && !IsSoftwareRasterizer(reinterpret_cast<const char*>(name));
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
    return gpu;
}

std::vector<std::unique_ptr<IPresentTarget>>
CreateWindowTargets(std::vector<TTargetWindow> windows, TSdlPresentPath& path, std::string& error) {
    std::vector<std::unique_ptr<IPresentTarget>> targets;
    if (windows.empty()) {
        error = "no window to show the saver in";
        return targets;
    }
    if (path == TSdlPresentPath::Automatic)
        path = GpuRendersGl() ? TSdlPresentPath::Renderer : TSdlPresentPath::WindowSurface;
    // Set before the loop, since SDL reads the hint when it makes a window's surface.
    if (path == TSdlPresentPath::WindowSurface)
        // Otherwise SDL backs window surfaces with a GL texture, the very rasterizer avoided.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    for (TTargetWindow& window : windows) {
        // Gone() is false for a null window, whose id 0 finds null again, so the pointer is tested
        // by itself.
        if (!window.Sdl() || window.Gone()) {
            error = std::string("not a window: ") + SDL_GetError();
            targets.clear();
            return targets;
        }
        // The image targets get a copy of the window, so one that declines leaves it intact for
        // the next try.
        if (path == TSdlPresentPath::WindowSurface) {
            // Only the part of the window the picture covers, where the server shares memory;
            // otherwise SDL's surface of the whole window.
            if (auto shared = TShmImageTarget::ForWindow(window)) {
                targets.push_back(std::move(shared));
                continue;
            }
            if (SDL_GetWindowSurface(window.Sdl())) {
                targets.push_back(std::make_unique<TWindowSurfaceTarget>(std::move(window)));
                continue;
            }
            // A visual SDL has no surface for (30 bits) takes an image of ours, not a GL
            // renderer.
            if (auto image = TXImageTarget::ForWindow(window)) {
                targets.push_back(std::move(image));
                continue;
            }
        }
        auto texture = TTextureTarget::ForWindow(std::move(window), error);
        if (!texture) {
            // Also destroys the targets made for earlier windows: the caller gets one for each
            // window or none.
            targets.clear();
            return targets;
        }
        targets.push_back(std::move(texture));
    }
    return targets;
}
