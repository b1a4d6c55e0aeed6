/*
 * Sets up a complete saver scene for the tests and runs it on a clock they control. The
 * constructor opens the display, paints five synthetic pictures with MakePicture, then starts the
 * scene, its gamma and its tick state in that order. Tick moves the fake clock on and calls the
 * scene's timer handler; Shown then reads a pixel of the frame that was presented last.
 */
#include "tests/scene/SceneRig.h"

#include <gtest/gtest.h>

TComPtr<IDirectDrawSurface> MakePicture(IDirectDraw* directDraw, int32_t width, int32_t height,
                                        const std::function<TBgr(int32_t, int32_t)>& pixel,
                                        bool keyed) {
    DDSURFACEDESC desc{};
    desc.dwSize = DDSURFACEDESC_SIZE;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = DWORD(width);
    desc.dwHeight = DWORD(height);
    TComPtr<IDirectDrawSurface> surface;
    EXPECT_EQ(directDraw->CreateSurface(&desc, &surface, nullptr), DD_OK);
    if (surface == nullptr) return nullptr;

    DDSURFACEDESC locked{};
    locked.dwSize = DDSURFACEDESC_SIZE;
    EXPECT_EQ(surface->Lock(nullptr, &locked, 0, nullptr), DD_OK);
    auto* base = static_cast<uint8_t*>(locked.lpSurface);
    for (int32_t y = 0; y < height; ++y) {
        // Rows are stepped by the surface's own pitch, which may be larger than 3 * width.
        uint8_t* row = base + ptrdiff_t(y) * locked.lPitch;
        for (int32_t x = 0; x < width; ++x) {
            const TBgr c = pixel(x, y);
            row[3 * x] = c.B;
            row[3 * x + 1] = c.G;
            row[3 * x + 2] = c.R;
        }
    }
    surface->Unlock(nullptr);
    if (keyed) {
        const TBgr c = pixel(0, 0);
        // Packed as 0x00RRGGBB with blue in the lowest byte. Both ends of the key range are equal,
        // so exactly one colour is transparent.
        const DWORD value = DWORD(c.B) | (DWORD(c.G) << 8) | (DWORD(c.R) << 16);
        DDCOLORKEY key{value, value};
        EXPECT_EQ(surface->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    }
    return surface;
}

SaverSettings QuietSettings() {
    SaverSettings settings = DefaultSettings;
    settings.GullCount = 0;
    settings.ClockVisible = false;
    settings.GammaCycleEnabled = false;
    return settings;
}

TSceneRig::TSceneRig(const SaverSettings& settings, uint32_t seed) {
    Presenters.Frames().KeepFrames = true;
    Host.Scene = &Scene;
    Settings = settings;
    TSaverDisplay& display = Scene.Display();
    EXPECT_TRUE(display.InitDisplay());
    IDirectDraw* dd = display.DirectDraw();
    // Without a display the failed expectation above is reported and the scene is never started.
    if (dd == nullptr) return;
    display.SetSkySurface(MakePicture(dd, 800, 600, Pictures::Sky, false));
    display.SetSeaSurface(MakePicture(dd, 800, 166 * 32, Pictures::Sea, false));
    display.SetStoneSurface(MakePicture(dd, 800, 177, Pictures::Rock, true));
    display.SetGullSurface(MakePicture(
        dd, 30, 440, [](int32_t x, int32_t y) { return Pictures::Gull(x, y, false); }, true));
    display.SetSmallGullSurface(MakePicture(
        dd, 19, 280, [](int32_t x, int32_t y) { return Pictures::Gull(x, y, true); }, true));
    Scene.StartScene(seed);
    Scene.StartGamma();
    // Set before StartTickState, which takes the current time as the start for the watchdog.
    Win32.Milliseconds = 100000;
    Scene.StartTickState();
    // Drops the calls made during set-up, so tests count only what comes after it.
    Display.ResetCalls();
}

TSceneRig::~TSceneRig() { Scene.Display().ReleaseDisplayObjects(); }

void TSceneRig::Tick(uint32_t step) {
    Win32.Milliseconds += step;
    Scene.Timer1Timer();
}

TBgr TSceneRig::Shown(int32_t x, int32_t y) {
    const TPresentedFrames& frames = Presenters.Frames();
    // The kept frame is 3 bytes a pixel with no padding between rows: at a width of 800, pixel (1,
    // 1) starts at byte 2403.
    const size_t at = (size_t(y) * size_t(frames.Width) + size_t(x)) * 3;
    return {frames.LastFrame[at], frames.LastFrame[at + 1], frames.LastFrame[at + 2]};
}
