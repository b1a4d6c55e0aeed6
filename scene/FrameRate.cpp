/*
 * Counts frames until at least 1000 ms have passed, then turns the count into a rate that can be
 * formatted for display.
 */
#include "scene/FrameRate.h"

#include <algorithm>
#include <cstdio>

void TFrameRateMeter::Frame(uint32_t now) {
    if (!FStarted) {
        // The first frame opens the first second.
        FStarted = true;
        FSince = now;
        FFrames = 0;
        return;
    }
    ++FFrames;
    const uint32_t elapsed = now - FSince;
    if (elapsed < 1000) return;
    // Dividing by the real span allows for late frames: 20 frames in 1050 ms give about 19.05.
    FPerSecond = FFrames * 1000.0 / elapsed;
    FSince = now;
    FFrames = 0;
}

int32_t FormatFrameRate(double perSecond, char (&text)[FrameRateTextSize]) {
    const double shown = std::clamp(perSecond, 0.0, 99999.0);
    const int length = std::snprintf(text, sizeof text, "FPS: %.1f", shown);
    return length < 0 ? 0 : std::min<int32_t>(length, FrameRateTextSize - 1);
}
