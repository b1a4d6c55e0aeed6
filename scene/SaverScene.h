#pragma once
// The living scene of the saver window: the gulls, the frame tick with its clock and
// watchdog, and the gamma pulse. TForm1 derives from it and drives it: FormCreate calls
// StartScene, StartGamma and StartTickState; Timer1 calls Timer1Timer.

#include "Clock.h"
#include "FrameRate.h"
#include "Gulls.h"
#include "SaverDisplay.h"
#include "SaverSettings.h"
#include "Win32.h"

#include <array>
#include <cstdint>

class TSaverScene : public TSaverDisplay {
public:
    TSaverScene(IDisplayDriver& driver, IWin32& win32);

    // Advances gull index one tick and draws it from the big or the small strip.
    void MoveGull(int32_t index, IDirectDrawSurface* bigGulls, IDirectDrawSurface* smallGulls);

    // One frame: sea, sky, rocks, gulls, gamma step, watchdog, clock, flip.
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

protected:
    IWin32& FWin32;
    SaverSettings FSettings{};
    std::array<GullState, GullTableSize> FGulls{};
    TCrtRandom FRandom;
    bool FGammaSupported = false;
    int32_t FGammaLevel = 0;
    int32_t FGammaStep = 0;
    bool FTickBusy = false;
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

private:
    void DrawClock();
    void DrawFrameRate(uint32_t now);
};
