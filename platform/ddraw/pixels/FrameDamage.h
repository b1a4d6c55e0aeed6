#pragma once
// Which pixels of a frame may differ from the frame shown before it, row by row, as sorted
// stretches of columns that neither touch nor overlap. The flip chain works them out from what
// was drawn; a presenter converts and sends only the rectangles that cover them.

#include "ddraw/pixels/FrameChanges.h"

#include <cstdint>
#include <vector>

// Columns Left..Right-1 of one row.
struct TColumnSpan {
    int32_t Left;
    int32_t Right;
    bool operator==(const TColumnSpan&) const = default;
};
using TColumnSpans = std::vector<TColumnSpan>;

namespace ColumnSpans {
// Adds [left, right) to the sorted spans, merging what touches it.
void Add(TColumnSpans& spans, int32_t left, int32_t right);
// Adds the part of [left, right) that lies outside the sorted spans of taken.
void AddOutside(TColumnSpans& spans, int32_t left, int32_t right, const TColumnSpans& taken);
} // namespace ColumnSpans

class TFrameDamage {
public:
    // A frame of width x height with nothing damaged.
    void Reset(int32_t width, int32_t height);
    // Every pixel.
    void SetWhole();
    void Add(int32_t y, int32_t left, int32_t right);
    void AddRect(const TChangedBand& rect);
    const TColumnSpans& Row(int32_t y) const { return FRows[size_t(y)]; }
    TColumnSpans& Row(int32_t y) { return FRows[size_t(y)]; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    int64_t PixelCount() const;
    // Rectangles that together cover every damaged pixel, none overlapping another: spans at
    // most 8 pixels apart go as one, and runs of rows with as many spans are merged, span by
    // span, while that sends few pixels more (a sixteenth of a rectangle and 256 pixels at
    // most) than the spans themselves.
    void Rectangles(std::vector<TChangedBand>& rects) const;

private:
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    std::vector<TColumnSpans> FRows;
};
