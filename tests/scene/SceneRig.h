#pragma once
// A saver scene on the software display with a null presenter, wrapped in the
// fault-injecting driver, with synthetic pictures whose every pixel says where it came from.

#include "ddraw/SoftwareDisplay.h"
#include "ddraw/fake/FaultyDisplay.h"
#include "ddraw/fake/NullPresenter.h"
#include "scene/SaverScene.h"
#include "win32/fake/FakeWin32.h"

#include <cstdint>
#include <functional>

struct TBgr {
    uint8_t B = 0, G = 0, R = 0;
    friend bool operator==(const TBgr&, const TBgr&) = default;
};

// The pictures: each pixel encodes its picture and its coordinates.
namespace Pictures {
inline TBgr Sky(int32_t x, int32_t y) {
    return {uint8_t(x), uint8_t(y), uint8_t(0x20 + (y >> 8) + ((x >> 8) << 2))};
}
inline TBgr Sea(int32_t x, int32_t y) {
    return {uint8_t(x), uint8_t(y % 166), uint8_t(0x80 | (y / 166))};
}
constexpr TBgr RockKey{1, 1, 1};
inline bool RockIsKey(int32_t x, int32_t y) { return (x / 40 + y / 30) % 2 == 0; }
inline TBgr Rock(int32_t x, int32_t y) {
    if (RockIsKey(x, y)) return RockKey;
    if (x < 40) return {0, 0, 0}; // true black is opaque
    return {uint8_t(y), uint8_t(x), 0xE0};
}
constexpr TBgr BigGullKey{255, 13, 45};
constexpr TBgr SmallGullKey{10, 255, 39};
// A gull frame: key all round, a body of the frame's own colour in the middle.
inline TBgr GullBody(int32_t frame, bool small) {
    return {uint8_t(frame), uint8_t(small ? 0x50 : 0x30), 0xF0};
}
inline TBgr Gull(int32_t x, int32_t y, bool small) {
    const int32_t height = small ? 7 : 11;
    const int32_t row = y % height;
    const bool body = small ? (x >= 4 && x < 15 && row >= 2 && row < 5)
                            : (x >= 6 && x < 24 && row >= 3 && row < 8);
    if (!body) return small ? SmallGullKey : BigGullKey;
    return GullBody(y / height, small);
}
} // namespace Pictures

// The saver window's part as the scene tests play it: a ShutdownAndQuit that records itself
// and releases the display as the saver's does.
class TSceneHost final : public ISaverHost {
public:
    HWND DisplayWindowHandle() override { return 0x4242; }
    void ShutdownAndQuit() override {
        ++Quits;
        if (!Scene) return;
        BusyAtQuit = Scene->TickBusy();
        Scene->Display().ReleaseDisplayObjects();
    }

    TSaverScene* Scene = nullptr;
    int Quits = 0;
    bool BusyAtQuit = false;
};

// Fills a new off-screen surface of the display's format from pixel(x, y); keyed surfaces
// get the colour of their top-left pixel as source key.
TComPtr<IDirectDrawSurface> MakePicture(IDirectDraw* directDraw, int32_t width, int32_t height,
                                        const std::function<TBgr(int32_t, int32_t)>& pixel,
                                        bool keyed);

struct TSceneRig {
    TNullPresenterFactory Presenters;
    TSoftwareDisplayDriver Software{Presenters};
    TFaultyDisplayDriver Display{Software};
    TFakeWin32 Win32;
    SaverSettings Settings;
    TSceneHost Host;
    TSaverScene Scene{Display, Win32, Settings, Host};

    // InitDisplay, the five pictures, then FormCreate's scene steps with settings.
    explicit TSceneRig(const SaverSettings& settings, uint32_t seed = 12345);
    ~TSceneRig();
    TSceneRig(const TSceneRig&) = delete;
    TSceneRig& operator=(const TSceneRig&) = delete;

    // Runs one tick with the clock advanced by step milliseconds first.
    void Tick(uint32_t step = 50);
    // The last presented frame's pixel.
    TBgr Shown(int32_t x, int32_t y);
};

SaverSettings QuietSettings(); // no gulls, no clock, no gamma
