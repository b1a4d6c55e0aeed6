#pragma once
// The gamma pulse's pure parts and the driver probe that the saver and the Setup dialog
// share.

#include "ddraw/DDraw.h"

#include <cstdint>

constexpr int32_t FullGammaLevel = 256;

// True when the driver reports that it can change the primary surface's gamma ramp. A
// failing capability query leaves the record zeroed, which reads as no support.
bool ProbeGammaSupport(IDirectDraw* directDraw);

// One step of the pulse: turn down at full level, turn up below lower, then move one unit.
void StepGammaLevel(int32_t& level, int32_t& step, int32_t lower);

// The straight ramp for level, the same for all three channels: entry i = i * level as an
// unsigned 16-bit running sum. A level below 0 gives a black (all-zero) ramp rather than the
// wrapped sum.
void BuildGammaRamp(int32_t level, DDGAMMARAMP& ramp);
