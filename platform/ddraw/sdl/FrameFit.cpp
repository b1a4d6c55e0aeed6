/*
 * Takes the smaller of the two axis ratios as the single scale, so the picture fills one axis and
 * is centred on the other.
 */
#include "FrameFit.h"

#include <algorithm>
#include <cmath>

TFrameFit FitFrame(int32_t frameWidth, int32_t frameHeight, int32_t outputWidth,
                   int32_t outputHeight) {
    TFrameFit fit;
    if (frameWidth <= 0 || frameHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) return fit;
    const double scale = std::min(double(outputWidth) / frameWidth, double(outputHeight) / frameHeight);
    // 640x480 in 1920x1080 scales by 2.25 to 1440x1080, with X 240.
    fit.Width = std::clamp(int32_t(std::lround(frameWidth * scale)), 1, outputWidth);
    fit.Height = std::clamp(int32_t(std::lround(frameHeight * scale)), 1, outputHeight);
    fit.X = (outputWidth - fit.Width) / 2;
    fit.Y = (outputHeight - fit.Height) / 2;
    const bool whole = std::abs(scale - std::round(scale)) < 1e-9 && scale >= 1.0;
    fit.Nearest = whole || scale >= 2.0;
    return fit;
}
