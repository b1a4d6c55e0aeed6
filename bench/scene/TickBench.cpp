// One whole frame tick (ten gulls, clock on, gamma on) on the software display with the null
// presenter, beside a plain copy of one 800 x 600 x 3 frame: the floor a tick is measured
// against (from a cache-warm source, and from a source cycling through memory). The tick runs
// on the program's own pictures, and once more on made-up pictures whose key colour comes in
// runs of a few pixels (the worst case for keyed copies).

#include "ddraw/SoftwareDisplay.h"
#include "ddraw/fake/NullPresenter.h"
#include "resources/Resources.h"
#include "scene/SaverScene.h"
#include "tests/support/PresentedScene.h"
#include "vcl/graphics/Graphics.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

class TBenchScene final : private ISaverHost {
public:
    TBenchScene(IDisplayDriver& driver, IWin32& win32) : FScene(driver, win32, FSettings, *this) {}
    int Quits = 0;

    bool Start(bool ownPictures) {
        FSettings = DefaultSettings;
        FSettings.GullCount = 10;
        FSettings.ClockVisible = true;
        FSettings.GammaCycleEnabled = true;
        TSaverDisplay& display = FScene.Display();
        if (!display.InitDisplay()) return false;
        if (ownPictures) {
            if (!Load(TPictureSlot::Sky, "TForm1.Image_ground", false) ||
                !Load(TPictureSlot::Sea, "TForm1.Image_sea", false) ||
                !Load(TPictureSlot::Stone, "TForm1.Image_stone", true) ||
                !Load(TPictureSlot::Gull, "TForm1.Image_bird", true) ||
                !Load(TPictureSlot::SmallGull, "TForm1.Image_birdsmall", true))
                return false;
        } else {
            display.SetSkySurface(Picture(800, 600, false));
            display.SetSeaSurface(Picture(800, 166 * 32, false));
            display.SetStoneSurface(Picture(800, 177, true));
            display.SetGullSurface(Picture(30, 440, true));
            display.SetSmallGullSurface(Picture(19, 280, true));
            if (!display.SkySurface() || !display.SeaSurface() || !display.StoneSurface() ||
                !display.GullSurface() || !display.SmallGullSurface())
                return false;
        }
        FScene.StartScene(4711);
        FScene.StartGamma();
        FScene.StartTickState();
        return FScene.GammaSupported();
    }

    void Timer1Timer() { FScene.Timer1Timer(); }
    void ReleaseDisplayObjects() { FScene.Display().ReleaseDisplayObjects(); }

private:
    HWND DisplayWindowHandle() override { return 1; }
    void ShutdownAndQuit() override {
        ++Quits;
        ReleaseDisplayObjects();
    }

    // One of the program's pictures, loaded as the saver loads it.
    bool Load(TPictureSlot slot, const char* name, bool keyed) {
        const auto data = FindResourceData(name, "FORMPICTURE");
        if (!data) return false;
        TPicture picture;
        picture.LoadFromFormData(*data);
        // The keyed pictures are bitmaps, the others JPEG images.
        TSaverDisplay& display = FScene.Display();
        const bool loaded = keyed ? display.LoadBitmapSurface(slot, picture)
                                  : display.LoadJpegSurface(slot, picture);
        if (!loaded) return false;
        if (keyed) {
            const auto field = slot == TPictureSlot::Stone  ? &TSaverDisplay::StoneSurface
                               : slot == TPictureSlot::Gull ? &TSaverDisplay::GullSurface
                                                            : &TSaverDisplay::SmallGullSurface;
            SetSurfaceColorKey((display.*field)(), CLR_INVALID);
        }
        return true;
    }

    // A picture with some texture, the keyed ones with their key in runs of a few pixels.
    TComPtr<IDirectDrawSurface> Picture(int32_t width, int32_t height, bool keyed) {
        DDSURFACEDESC desc{};
        desc.dwSize = DDSURFACEDESC_SIZE;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        desc.dwWidth = DWORD(width);
        desc.dwHeight = DWORD(height);
        TComPtr<IDirectDrawSurface> surface;
        if (FScene.Display().DirectDraw()->CreateSurface(&desc, &surface, nullptr) != DD_OK)
            return nullptr;
        DDSURFACEDESC locked{};
        locked.dwSize = DDSURFACEDESC_SIZE;
        if (surface->Lock(nullptr, &locked, 0, nullptr) != DD_OK) return surface;
        auto* base = static_cast<uint8_t*>(locked.lpSurface);
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = base + ptrdiff_t(y) * locked.lPitch;
            for (int32_t x = 0; x < width; ++x) {
                // About half of a keyed picture is its key colour (zero here).
                const bool key = keyed && ((x / 7 + y / 5) % 2 == 0);
                row[3 * x] = key ? 0 : uint8_t(x * 3 + y);
                row[3 * x + 1] = key ? 0 : uint8_t(y * 5 + 1);
                row[3 * x + 2] = key ? 0 : uint8_t(x ^ y);
            }
        }
        surface->Unlock(nullptr);
        if (keyed) {
            DDCOLORKEY colorKey{0, 0};
            surface->SetColorKey(DDCKEY_SRCBLT, &colorKey);
        }
        return surface;
    }

    SaverSettings FSettings{};
    TSaverScene FScene;
};

void BM_Timer1Timer(benchmark::State& state) {
    TNullPresenterFactory presenters;
    TSoftwareDisplayDriver driver(presenters);
    TTickingWin32 win32;
    TBenchScene scene(driver, win32);
    if (!scene.Start(state.range(0) == 0)) {
        state.SkipWithError("the scene could not start");
        return;
    }
    for (auto _ : state) {
        scene.Timer1Timer();
        benchmark::ClobberMemory();
    }
    if (scene.Quits != 0) state.SkipWithError("the tick quit the saver");
    state.SetBytesProcessed(int64_t(state.iterations()) * 800 * 600 * 3);
    scene.ReleaseDisplayObjects();
}
BENCHMARK(BM_Timer1Timer)->ArgName("madeUpPictures")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FrameMemcpyFloor(benchmark::State& state) {
    const size_t bytes = size_t(800) * 600 * 3;
    std::vector<uint8_t> source(bytes, 0x5A);
    std::vector<uint8_t> target(bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_FrameMemcpyFloor)->Unit(benchmark::kMicrosecond);

// The same copy from a different one of 32 frames each time, as the sea strip is read: the
// source comes from memory rather than the cache, as much of a real tick's does.
void BM_FrameMemcpyColdSource(benchmark::State& state) {
    const size_t bytes = size_t(800) * 600 * 3;
    std::vector<uint8_t> strip(bytes * 32, 0x5A);
    std::vector<uint8_t> target(bytes);
    size_t frame = 0;
    for (auto _ : state) {
        std::memcpy(target.data(), strip.data() + frame * bytes, bytes);
        frame = (frame + 1) % 32;
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_FrameMemcpyColdSource)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
