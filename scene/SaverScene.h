#pragma once
// The living scene of the saver window: the gulls, the frame tick with its clock and
// watchdog, and the gamma pulse, drawn on the display the scene owns. TForm1 owns the scene
// and drives it: FormCreate calls StartScene, StartGamma and StartTickState; Timer1 calls
// Timer1Timer. The settings are the window's, read here.

#include "display/SaverDisplay.h"
#include "scene/ClockText.h"
#include "scene/FrameRate.h"
#include "scene/Gulls.h"
#include "settings/SaverSettings.h"
#include "win32/Win32.h"

#include <array>
#include <cstdint>

class TSaverScene {
public:
    TSaverScene(IDisplayDriver& driver, IWin32& win32, const SaverSettings& settings,
                ISaverHost& host);
    TSaverScene(const TSaverScene&) = delete;
    TSaverScene& operator=(const TSaverScene&) = delete;

    TSaverDisplay& Display() { return FDisplay; }
    const TSaverDisplay& Display() const { return FDisplay; }

    // Advances gull index one tick and draws it from the big or the small strip.
    void MoveGull(int32_t index, IDirectDrawSurface* bigGulls, IDirectDrawSurface* smallGulls);

    // One frame: sea, sky, rocks, gulls, gamma step, watchdog, clock, flip; none at all while
    // the primary says no frame can be seen (GetFlipStatus).
    void Timer1Timer();

    // Seeds the random source and gives the ten gulls their start records.
    void StartScene(uint32_t seed);
    // Resets the pulse and probes the driver; fetches the primary's gamma control when
    // supported. No ramp is set here.
    void StartGamma();
    // First values of the tick's counters and clock, and the watchdog's reference time.
    void StartTickState();

    // The local time of day into FClockTime and its three fields.
    void ReadClock();
    // One gamma step, when supported, enabled and FTickCount is a multiple of 4.
    void GammaStep();
    // Hands the ramp for FGammaLevel to the display; DD_OK or the first negative result.
    HRESULT ApplyGammaRamp();

    // The watchdog's reference time becomes now, so a pause (the password dialog) does not
    // count as a stalled tick.
    void RestartWatchdog();

    bool TickBusy() const { return FTickBusy; }
    // The last tick was left out: nothing of the saver could be seen.
    bool FramesPaused() const { return FFramesPaused; }
    int32_t TickCount() const { return FTickCount; }
    int32_t SeaFrame() const { return FSeaFrame; }
    uint32_t LastTick() const { return FLastTick; }
    const std::array<GullState, GullTableSize>& Gulls() const { return FGulls; }
    bool GammaSupported() const { return FGammaSupported; }
    int32_t GammaLevel() const { return FGammaLevel; }
    int32_t GammaStepDirection() const { return FGammaStep; }
    double ClockTime() const { return FClockTime; }
    uint16_t ClockHour() const { return FClockHour; }
    const char* ClockText() const { return FClockText; }

    // The frames-per-second figure in the top-left corner, drawn each tick when on.
    void SetShowFrameRate(bool shown) { FShowFrameRate = shown; }

    // For tests that start from a chosen point of the cycles.
    void SetTickCount(int32_t count) { FTickCount = count; }
    void SetGammaLevel(int32_t level) { FGammaLevel = level; }
    void SetLastTick(uint32_t milliseconds) { FLastTick = milliseconds; }

private:
    void DrawClock();
    void DrawFrameRate(uint32_t now);

    IWin32& FWin32;
    const SaverSettings& FSettings;
    ISaverHost& FHost;
    TSaverDisplay FDisplay;
    std::array<GullState, GullTableSize> FGulls{};
    TCrtRandom FRandom;
    bool FGammaSupported = false;
    int32_t FGammaLevel = 0;
    int32_t FGammaStep = 0;
    bool FTickBusy = false;
    bool FFramesPaused = false;
    uint32_t FLastTick = 0;
    int32_t FSeaFrame = 0;
    int32_t FTickCount = 0;
    double FClockTime = 0.0;
    uint16_t FClockHour = 0;
    uint16_t FClockMinute = 0;
    uint16_t FClockSecond = 0;
    char FClockText[ClockTextSize] = {};
    // The frames-per-second figure in the top-left corner, when asked for on the command line.
    bool FShowFrameRate = false;
    TFrameRateMeter FFrameRate;
};
