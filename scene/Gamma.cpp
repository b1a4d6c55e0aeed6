#include "scene/Gamma.h"

bool ProbeGammaSupport(IDirectDraw* directDraw) {
    DDCAPS caps{};
    caps.dwSize = DDCAPS_SIZE;
    if (directDraw == nullptr) return false;
    // The result is deliberately not examined: a failure leaves dwCaps2 zero.
    directDraw->GetCaps(&caps, nullptr);
    return (caps.dwCaps2 & DDCAPS2_PRIMARYGAMMA) != 0;
}

void StepGammaLevel(int32_t& level, int32_t& step, int32_t lower) {
    if (level >= FullGammaLevel) {
        step = -1;
    } else if (level < lower) {
        step = +1;
    }
    level += step;
}

void BuildGammaRamp(int32_t level, DDGAMMARAMP& ramp) {
    // Below 0 the running sum would wrap into a bright, inverted ramp; show black instead.
    const uint16_t increment = level < 0 ? uint16_t(0) : uint16_t(level);
    uint16_t sum = 0;
    for (int i = 0; i < 256; ++i) {
        ramp.red[i] = sum;
        ramp.green[i] = sum;
        ramp.blue[i] = sum;
        sum = uint16_t(sum + increment);
    }
}
