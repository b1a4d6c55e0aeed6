#include "scene/SaverScene.h"

#include "scene/Gamma.h"
#include "scene/Layers.h"
#include "vcl/core/Colors.h"

namespace {

constexpr int32_t LastSeaFrame = Layers::SeaFrameCount - 1;
// FTickCount runs through 2002 values, an even number, so its parity always matches the
// parity of the flips: the key handler waits on that.
constexpr uint32_t LastTickCount = 2001;
constexpr uint32_t WatchdogMilliseconds = 2000;
constexpr int32_t GammaTickMask = 3;
constexpr int32_t ClockRefreshTicks = 20;
constexpr int32_t FrameRateLeft = 8;
constexpr int32_t FrameRateTop = 8;

// Clears the busy flag however the tick ends.
class TBusyScope {
public:
    explicit TBusyScope(bool& busy) : FBusy(busy) { FBusy = true; }
    // A copy would clear the flag when it died, while the tick was still running.
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;
    ~TBusyScope() { FBusy = false; }

private:
    bool& FBusy;
};

} // namespace

// The settings are held by reference, so a change made by the window shows at the next tick;
// settings, win32 and host must outlive the scene.
TSaverScene::TSaverScene(IDisplayDriver& driver, IWin32& win32, const SaverSettings& settings,
                         ISaverHost& host)
    : FWin32(win32), FSettings(settings), FHost(host), FDisplay(driver, host) {}

void TSaverScene::MoveGull(int32_t index, IDirectDrawSurface* bigGulls,
                           IDirectDrawSurface* smallGulls) {
    if (index < 0 || index >= GullTableSize) return;
    GullState& gull = FGulls[size_t(index)];
    // The step comes before the draw, so the position read below belongs to the same tick as the
    // frame number.
    const int32_t frame = StepGull(gull, FRandom);
    if (gull.Small == 0) {
        FDisplay.BlitSprite(frame, Layers::GullHeight, bigGulls, DDBLTFAST_SRCCOLORKEY, gull.X,
                            gull.Y, Layers::GullWidth, Layers::GullHeight);
    } else {
        FDisplay.BlitSprite(frame, Layers::SmallGullHeight, smallGulls, DDBLTFAST_SRCCOLORKEY,
                            gull.X, gull.Y, Layers::SmallGullWidth, Layers::SmallGullHeight);
    }
}

void TSaverScene::Timer1Timer() {
    TBusyScope busy(FTickBusy);

    const uint32_t now = FWin32.timeGetTime();

    // No primary at all means the display is already shut down; nothing is left to draw.
    IDirectDrawSurface* primary = FDisplay.Primary();
    if (primary == nullptr) return;
    if (primary->IsLost() != DD_OK) {
        FHost.ShutdownAndQuit();
        return;
    }
    // Nothing of the saver can be seen: the tick is left out whole (nothing drawn, stepped or
    // flipped), and the scene goes on where it was once a frame is wanted again. Only at an
    // even count, so the key handler's wait for one never waits on a paused tick.
    if (FTickCount % 2 == 0 && primary->GetFlipStatus(DDGFS_CANFLIP) == DDERR_WASSTILLDRAWING) {
        FFramesPaused = true;
        FLastTick = now; // a tick came: the timer is not stalled
        return;
    }
    // A pause is not a stall, however long it lasted.
    if (FFramesPaused) FLastTick = now;
    FFramesPaused = false;
    const uint32_t elapsed = now - FLastTick; // unsigned: right across the counter's wrap

    ++FSeaFrame;
    if (FSeaFrame > LastSeaFrame) FSeaFrame = 0;
    FDisplay.BlitSprite(FSeaFrame, Layers::SeaFrameHeight, FDisplay.SeaSurface(),
                        DDBLTFAST_NOCOLORKEY, Layers::SeaLeft, Layers::SeaTop, Layers::SeaWidth,
                        Layers::SeaHeight);
    FDisplay.BlitImage(FDisplay.SkySurface(), DDBLTFAST_NOCOLORKEY, Layers::SkyLeft, Layers::SkyTop,
                       Layers::SkyWidth, Layers::SkyHeight);
    FDisplay.BlitImage(FDisplay.StoneSurface(), DDBLTFAST_SRCCOLORKEY, Layers::RockLeft,
                       Layers::RockTop, Layers::RockWidth, Layers::RockHeight);

    for (int32_t i = 0; i < FSettings.GullCount && i < GullTableSize; ++i) {
        MoveGull(i, FDisplay.GullSurface(), FDisplay.SmallGullSurface());
    }

    ++FTickCount;
    if (uint32_t(FTickCount) > LastTickCount) FTickCount = 0;

    GammaStep();

    // A stalled timer ends the saver; the partly drawn frame is never shown.
    if (elapsed > WatchdogMilliseconds) {
        FHost.ShutdownAndQuit();
        return;
    }
    FLastTick = now;

    if (FSettings.ClockVisible) DrawClock();
    if (FShowFrameRate) DrawFrameRate(now);

    FDisplay.FlipFrame();
}

void TSaverScene::DrawClock() {
    // Between readings the same time is redrawn, because each frame repaints the back buffer.
    // Reading before the surface check keeps the stored time fresh even when no text can be drawn.
    if (FTickCount % ClockRefreshTicks == 0) ReadClock();

    IDirectDrawSurface* backBuffer = FDisplay.BackBuffer();
    HDC dc = nullptr;
    if (backBuffer == nullptr || backBuffer->GetDC(&dc) != DD_OK) return;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(FSettings.ClockColor));
    const int32_t length = FormatClock(FClockHour, FClockMinute, FClockSecond, FClockText);
    TextOutA(dc, Layers::ClockLeft, Layers::ClockTop, FClockText, length);
    // GetDC locks the surface, so the flip needs the DC released first.
    backBuffer->ReleaseDC(dc);
}

void TSaverScene::DrawFrameRate(uint32_t now) {
    // Counted before the DC is requested, so a tick whose text cannot be drawn still enters the
    // rate.
    FFrameRate.Frame(now);
    IDirectDrawSurface* backBuffer = FDisplay.BackBuffer();
    HDC dc = nullptr;
    if (backBuffer == nullptr || backBuffer->GetDC(&dc) != DD_OK) return;
    char text[FrameRateTextSize];
    const int32_t length = FormatFrameRate(FFrameRate.PerSecond(), text);
    SetBkMode(dc, TRANSPARENT);
    // A dark shadow keeps the figure readable on the bright sky.
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutA(dc, FrameRateLeft + 1, FrameRateTop + 1, text, length);
    SetTextColor(dc, RGB(255, 255, 255));
    TextOutA(dc, FrameRateLeft, FrameRateTop, text, length);
    backBuffer->ReleaseDC(dc);
}

void TSaverScene::StartScene(uint32_t seed) {
    FRandom.Seed(seed);
    for (int i = 0; i < GullTableSize; ++i) FGulls[size_t(i)] = InitialGull(i);
}

void TSaverScene::StartGamma() {
    // Cleared before the probe, so a driver without gamma support leaves GammaStep idle.
    FGammaSupported = false;
    FGammaLevel = FullGammaLevel;
    FGammaStep = -1;
    if (ProbeGammaSupport(FDisplay.DirectDraw())) {
        FGammaSupported = true;
        FDisplay.FetchGammaControl();
    }
}

void TSaverScene::StartTickState() {
    FSeaFrame = 0;
    FTickCount = 0;
    FTickBusy = false;
    FFramesPaused = false;
    ReadClock();
    FLastTick = FWin32.timeGetTime();
}

void TSaverScene::RestartWatchdog() { FLastTick = FWin32.timeGetTime(); }

void TSaverScene::ReadClock() {
    SYSTEMTIME now{};
    FWin32.GetLocalTime(&now);
    FClockTime = TimeOfDayValue(now);
    FClockHour = now.wHour;
    FClockMinute = now.wMinute;
    FClockSecond = now.wSecond;
}

void TSaverScene::GammaStep() {
    if (!FGammaSupported || !FSettings.GammaCycleEnabled) return;
    // Passes at 0, 4, 8 and so on to 2000; after the wrap the next step comes two ticks later, at
    // 0.
    if ((FTickCount & GammaTickMask) != 0) return;
    StepGammaLevel(FGammaLevel, FGammaStep, FSettings.LowerGamma);
    ApplyGammaRamp();
}

HRESULT TSaverScene::ApplyGammaRamp() {
    IDirectDrawGammaControl* control = FDisplay.GammaControl();
    // Without a control there is nothing to set, which counts as success.
    if (control == nullptr) return DD_OK;
    DDGAMMARAMP ramp{};
    // Fetched only to learn that the control answers; every entry is replaced below.
    const HRESULT fetched = control->GetGammaRamp(0, &ramp);
    if (fetched < 0) return fetched;
    BuildGammaRamp(FGammaLevel, ramp);
    const HRESULT set = control->SetGammaRamp(0, &ramp);
    return set < 0 ? set : DD_OK;
}
