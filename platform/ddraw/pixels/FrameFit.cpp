/*
 * Turns a frame size and a window size into a source rectangle, a target rectangle and a filter
 * choice. Letterbox scales by the smaller of the two size ratios and keeps all of the source; fill
 * scales by the larger and trims the source instead. The ratio used also picks the filter.
 */
#include "ddraw/pixels/FrameFit.h"

#include <algorithm>
#include <cmath>

namespace {

bool NearestFor(double scale) {
    const bool whole = std::abs(scale - std::round(scale)) < 1e-9 && scale >= 1.0;
    return whole || scale >= 2.0;
}

} // namespace

TFrameFit FitFrame(int32_t frameWidth, int32_t frameHeight, int32_t outputWidth,
                   int32_t outputHeight, TFrameFitMode mode) {
    TFrameFit fit;
    if (frameWidth <= 0 || frameHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) return fit;
    const double across = double(outputWidth) / frameWidth;
    const double down = double(outputHeight) / frameHeight;
    fit.SourceWidth = frameWidth;
    fit.SourceHeight = frameHeight;
    if (mode == TFrameFitMode::Fill) {
        const double scale = std::max(across, down);
        fit.Width = outputWidth;
        fit.Height = outputHeight;
        if (across >= down) {
            // A 640x480 frame on 1280x720 has ratios 2 and 1.5: at 2 only 360 source rows fit, so
            // SourceY becomes 120.
            fit.SourceHeight =
                std::clamp(int32_t(std::lround(outputHeight / scale)), 1, frameHeight);
            fit.SourceY = frameHeight - fit.SourceHeight;
        } else {
            fit.SourceWidth = std::clamp(int32_t(std::lround(outputWidth / scale)), 1, frameWidth);
            fit.SourceX = (frameWidth - fit.SourceWidth) / 2;
        }
        fit.Nearest = NearestFor(scale);
        return fit;
    }
    const double scale = std::min(across, down);
    // The clamp keeps rounding from giving an empty side or one larger than the window.
    fit.Width = std::clamp(int32_t(std::lround(frameWidth * scale)), 1, outputWidth);
    fit.Height = std::clamp(int32_t(std::lround(frameHeight * scale)), 1, outputHeight);
    fit.X = (outputWidth - fit.Width) / 2;
    fit.Y = (outputHeight - fit.Height) / 2;
    fit.Nearest = NearestFor(scale);
    return fit;
}
