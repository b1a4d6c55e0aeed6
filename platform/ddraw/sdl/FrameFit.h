#pragma once
// Where a frame lands in a window of another size: scaled to fit with its aspect kept and
// centred, the rest left black. The scaling filter follows the factor: a whole-number
// factor (1x, 2x, ...) or any factor of 2 or more uses nearest-pixel scaling, which keeps
// the pictures' edges and the clock's letters sharp; other factors (between 1x and 2x, or
// shrinking) use linear filtering, which hides the uneven pixel sizes nearest-pixel
// scaling would give there.

#include <cstdint>

struct TFrameFit {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool Nearest = true; // false: linear filtering
};

TFrameFit FitFrame(int32_t frameWidth, int32_t frameHeight, int32_t outputWidth,
                   int32_t outputHeight);
