// The saver's Wayland client against a compositor of the test's own, for what a real one
// cannot be made to do on request: an output describing modes besides its current one, and
// buffers it holds or lets go exactly when the test says.

#include "tests/wayland/FakeCompositor.h"
#include "wayland/WaylandClient.h"
#include "wayland/WaylandSurface.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A client connection to the fake with a surface of its own, and the saver's buffers on it.
class TClientSurface {
public:
    TClientSurface(TFakeCompositor& compositor, int width, int height) {
        FDisplay = wl_display_connect_to_fd(compositor.TakeClientFd());
        if (!FDisplay) return;
        static const wl_registry_listener Listener{
            [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
                auto* self = static_cast<TClientSurface*>(data);
                if (std::strcmp(interface, wl_compositor_interface.name) == 0)
                    self->FCompositor = static_cast<wl_compositor*>(
                        wl_registry_bind(registry, name, &wl_compositor_interface, 4));
            },
            [](void*, wl_registry*, uint32_t) {}};
        FRegistry = wl_display_get_registry(FDisplay);
        wl_registry_add_listener(FRegistry, &Listener, this);
        wl_display_roundtrip(FDisplay);
        if (!FCompositor) return;
        FSurface = wl_compositor_create_surface(FCompositor);
        Buffers = TWaylandSurface::ForSurface(
            FDisplay, FSurface, [width, height](int, int, TFrameFitMode, int& w, int& h) {
                w = width;
                h = height;
            });
    }
    ~TClientSurface() {
        Buffers.reset();
        if (FSurface) wl_surface_destroy(FSurface);
        if (FCompositor) wl_compositor_destroy(FCompositor);
        if (FRegistry) wl_registry_destroy(FRegistry);
        if (FDisplay) wl_display_disconnect(FDisplay);
    }
    TClientSurface(const TClientSurface&) = delete;
    TClientSurface& operator=(const TClientSurface&) = delete;

    // Waits until the compositor has taken everything sent, and reads what it answered.
    void Settle() { wl_display_roundtrip(FDisplay); }

    std::unique_ptr<TWaylandSurface> Buffers;

private:
    wl_display* FDisplay = nullptr;
    wl_registry* FRegistry = nullptr;
    wl_compositor* FCompositor = nullptr;
    wl_surface* FSurface = nullptr;
};

constexpr int Width = 8;
constexpr int Height = 6;

// Picture number `picture`'s colour of a pixel it changed.
uint32_t Colour(int picture, int x, int y) {
    return uint32_t(picture) << 16 | uint32_t(x) << 8 | uint32_t(y) | 0x404040;
}

// The changes the presenter would make: the pixels of rects (all of them when none) take
// the picture's colours, in the reference and in the buffer handed out.
void Draw(std::vector<uint32_t>& reference, SDL_Surface* surface, int picture,
          const std::vector<SDL_Rect>& rects) {
    const std::vector<SDL_Rect> all =
        rects.empty() ? std::vector<SDL_Rect>{{0, 0, Width, Height}} : rects;
    for (const SDL_Rect& rect : all)
        for (int y = rect.y; y < rect.y + rect.h; ++y)
            for (int x = rect.x; x < rect.x + rect.w; ++x) {
                reference[size_t(y * Width + x)] = Colour(picture, x, y);
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                        y * surface->pitch);
                row[x] = Colour(picture, x, y);
            }
}

std::string FirstDifference(const std::vector<uint32_t>& expected, const TFakeFrame& shown) {
    if (shown.Width != Width || shown.Height != Height)
        return "a buffer of " + std::to_string(shown.Width) + "x" + std::to_string(shown.Height);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if ((shown.Pixels[size_t(y * Width + x)] & 0xFFFFFF) != expected[size_t(y * Width + x)])
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is stale";
    return {};
}

} // namespace

TEST(WaylandOutputModes, OnlyTheCurrentModeIsTheOutputsSize) {
    struct TCase {
        const char* Name;
        std::vector<TFakeMode> Modes;
        int32_t Width, Height;
    };
    const TCase cases[] = {
        {"a larger mode before the current one",
         {{false, 3840, 2160}, {true, 1920, 1080}},
         1920,
         1080},
        {"a smaller mode after it", {{true, 1920, 1080}, {false, 1280, 720}}, 1920, 1080},
        {"the current one among others",
         {{false, 3840, 2160}, {true, 2560, 1440}, {false, 800, 600}},
         2560,
         1440},
        {"no current mode: no size", {{false, 1280, 720}}, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeCompositor compositor({c.Modes});
        // The way a compositor hands a client its connection; libwayland takes it out again.
        setenv("WAYLAND_SOCKET", std::to_string(compositor.TakeClientFd()).c_str(), 1);
        std::string error;
        auto client = TWaylandClient::Connect(error);
        ASSERT_TRUE(client) << error;
        ASSERT_EQ(client->Outputs().size(), 1u);
        EXPECT_EQ(client->Outputs().front()->PixelWidth, c.Width);
        EXPECT_EQ(client->Outputs().front()->PixelHeight, c.Height);
    }
}

TEST(WaylandBuffers, EachPictureSentIsTheWholePictureComposedSoFar) {
    // The compositor lets a buffer go once the next one is committed, so pictures go to the
    // two buffers in turn, and each is caught up on the changes it missed before the next
    // changes are drawn in it. A row missed stays stale in it.
    struct TCase {
        const char* Name;
        std::vector<std::vector<SDL_Rect>> Changes; // each picture's; none: all of it
    };
    const TCase cases[] = {
        {"one part, then others elsewhere", {{}, {{1, 1, 3, 3}}, {{5, 4, 2, 1}}, {{0, 0, 8, 1}}}},
        {"two parts in one picture",
         {{}, {{0, 0, 2, 2}, {4, 3, 3, 3}}, {{7, 0, 1, 1}}, {{6, 5, 1, 1}}}},
        {"a whole picture between parts", {{}, {{2, 2, 2, 2}}, {}, {{0, 5, 1, 1}}, {{7, 0, 1, 1}}}},
        {"parts at the buffer's edges",
         {{}, {{0, 0, 8, 1}, {0, 5, 8, 1}}, {{0, 0, 1, 6}}, {{7, 0, 1, 6}}, {{3, 3, 1, 1}}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeCompositor compositor;
        TClientSurface client(compositor, Width, Height);
        ASSERT_TRUE(client.Buffers);
        std::vector<uint32_t> reference(size_t(Width * Height));
        for (size_t picture = 0; picture < c.Changes.size(); ++picture) {
            SDL_Surface* surface = client.Buffers->Acquire();
            ASSERT_NE(surface, nullptr) << "picture " << picture;
            Draw(reference, surface, int(picture) + 1, c.Changes[picture]);
            const auto& rects = c.Changes[picture];
            ASSERT_TRUE(client.Buffers->Send(rects.data(), int(rects.size())));
            client.Settle();
            const auto frames = compositor.Frames();
            ASSERT_EQ(frames.size(), picture + 1);
            EXPECT_EQ(FirstDifference(reference, frames.back()), "") << "picture " << picture;
        }
    }
}

TEST(WaylandBuffers, WhileTheCompositorHoldsBothNoThirdIsMadeAndAFrameIsLeftOut) {
    TFakeCompositor compositor;
    compositor.SetHoldBuffers(true);
    TClientSurface client(compositor, Width, Height);
    ASSERT_TRUE(client.Buffers);
    std::vector<uint32_t> reference(size_t(Width * Height));
    for (int picture = 1; picture <= 2; ++picture) {
        SDL_Surface* surface = client.Buffers->Acquire();
        ASSERT_NE(surface, nullptr);
        Draw(reference, surface, picture, {});
        ASSERT_TRUE(client.Buffers->Send(nullptr, 0));
        client.Settle();
    }
    EXPECT_EQ(client.Buffers->Acquire(), nullptr) << "a third buffer was made";
    // Once they are let go, the next picture follows the last one sent.
    compositor.ReleaseAll();
    client.Settle();
    SDL_Surface* surface = client.Buffers->Acquire();
    ASSERT_NE(surface, nullptr);
    Draw(reference, surface, 3, {{3, 2, 2, 2}});
    const SDL_Rect changed{3, 2, 2, 2};
    ASSERT_TRUE(client.Buffers->Send(&changed, 1));
    client.Settle();
    const auto frames = compositor.Frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(FirstDifference(reference, frames.back()), "");
}
