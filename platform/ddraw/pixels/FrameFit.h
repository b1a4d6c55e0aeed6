#pragma once
// Where a frame lands in a window of another size. Letterbox: all of the frame, scaled with
// its aspect kept and centred, the rest left black. Fill: the window covered, aspect kept;
// what does not fit is cut off: on a window wider than the frame, rows from the top only
// (the top of the sky goes first, so the horizon, the sea, the rocks, the gulls and the
// clock stay in view), on a taller one, columns from both sides alike.
//
// The scaling filter follows the factor: a whole-number factor (1x, 2x, ...) or any factor
// of 2 or more uses nearest-pixel scaling, which keeps the pictures' edges and the clock's
// letters sharp; other factors (between 1x and 2x, or shrinking) use linear filtering,
// which hides the uneven pixel sizes nearest-pixel scaling would give there.

#include <cstdint>

enum class TFrameFitMode { Letterbox, Fill };

struct TFrameFit {
    // The part of the window the frame covers.
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    // The part of the frame shown there (all of it for letterbox).
    int32_t SourceX = 0;
    int32_t SourceY = 0;
    int32_t SourceWidth = 0;
    int32_t SourceHeight = 0;
    bool Nearest = true; // false: linear filtering
};

TFrameFit FitFrame(int32_t frameWidth, int32_t frameHeight, int32_t outputWidth,
                   int32_t outputHeight, TFrameFitMode mode = TFrameFitMode::Letterbox);
