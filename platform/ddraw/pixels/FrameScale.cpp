/*
 * Scales a picture through one lookup table per axis, which says what source pixels each target
 * column or row reads and how they are weighted. Prepare builds the tables and has to run before
 * the other public methods, which index them. Draw asks Reach for the target rectangle that a
 * source band affects and passes it to DrawArea, which runs the kernels row by row. Linear
 * filtering scales source rows across first, holds two of them in FScaled, then blends them down.
 */
#include "ddraw/pixels/FrameScale.h"

#include <algorithm>
#include <cstring>

void TFrameScaler::TAxis::Map(int32_t source, int32_t target, bool nearest) {
    First.resize(size_t(target));
    Second.resize(size_t(target));
    Weight.resize(size_t(target));
    for (int32_t d = 0; d < target; ++d) {
        int32_t first, weight = 0;
        if (nearest) {
            // The source pixel under the target pixel's centre.
            first = int32_t((int64_t(2 * d + 1) * source) / (int64_t(2) * target));
        } else {
            // Centres aligned: the target pixel's centre in source pixels, in 1/256ths.
            const int64_t position =
                (int64_t(2 * d + 1) * source * 256) / (int64_t(2) * target) - 128;
            // With 2 source and 4 target pixels the positions are -64, 64, 192 and 320. The first
            // is clamped onto pixel 0; the last gives pixel 1 with weight 64, which is dropped
            // below because no pixel 2 exists.
            const int64_t clamped = std::max<int64_t>(position, 0);
            first = int32_t(clamped >> 8);
            weight = int32_t(clamped & 255);
        }
        first = std::min(first, source - 1);
        const int32_t second = std::min(first + 1, source - 1);
        First[size_t(d)] = first;
        // At weight 0 the second pixel adds nothing, so naming the first again keeps Reaching from
        // redrawing for a pixel that has no effect.
        Second[size_t(d)] = weight == 0 ? first : second;
        Weight[size_t(d)] = uint16_t(second == first ? 0 : weight);
    }
}

std::pair<int32_t, int32_t> TFrameScaler::TAxis::Reaching(int32_t sourceBegin,
                                                          int32_t sourceEnd) const {
    // First and Second never decrease along the axis.
    const auto begin = std::lower_bound(Second.begin(), Second.end(), sourceBegin);
    // The range runs from the first target whose Second is at least sourceBegin to the first whose
    // First is at least sourceEnd. For 2 pixels scaled linearly to 4, First is 0 0 0 1 and Second
    // 0 1 1 1, so source range [1, 2) gives targets [1, 4).
    const auto end = std::lower_bound(First.begin(), First.end(), sourceEnd);
    const auto from = int32_t(begin - Second.begin());
    const auto to = int32_t(end - First.begin());
    return {from, std::max(from, to)};
}

void TFrameScaler::Prepare(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height,
                           bool nearest) {
    if (sourceWidth == FSourceWidth && sourceHeight == FSourceHeight && nearest == FNearest &&
        int32_t(FColumns.First.size()) == width && int32_t(FRows.First.size()) == height)
        return;
    FSourceWidth = sourceWidth;
    FSourceHeight = sourceHeight;
    FNearest = nearest;
    FColumns.Map(sourceWidth, width, nearest);
    FRows.Map(sourceHeight, height, nearest);
    // What the row loops read for each column: byte offsets, and the weight in both halves.
    FColumnReads.FirstOffset.resize(size_t(width));
    FColumnReads.SecondOffset.resize(size_t(width));
    FColumnReads.Weight.resize(size_t(width));
    for (size_t x = 0; x < size_t(width); ++x) {
        FColumnReads.FirstOffset[x] = FColumns.First[x] * 3;
        FColumnReads.SecondOffset[x] = FColumns.Second[x] * 3;
        // The vector loops multiply 16-bit lanes, two to a pixel, so both need the weight: 64
        // becomes 0x00400040.
        FColumnReads.Weight[x] = uint32_t(FColumns.Weight[x]) * 0x10001u;
    }
    // Columns before WideEnd read no pixel from the last source column, so a four-byte load at
    // their offsets stays inside the row.
    FColumnReads.WideEnd =
        int32_t(std::lower_bound(FColumns.Second.begin(), FColumns.Second.end(), sourceWidth - 1) -
                FColumns.Second.begin());
    // Grouping reads the offsets, so it comes after the loop that fills them.
    ScaleRows::GroupColumns(FColumnReads, sourceWidth * 3);
}

namespace {

inline uint32_t Mapped(uint32_t pixel, const PixelConvert::TLookup& lookup) {
    return 0xFF000000u | uint32_t(lookup[0][pixel >> 16 & 0xFF]) << 16 |
           uint32_t(lookup[1][pixel >> 8 & 0xFF]) << 8 | lookup[2][pixel & 0xFF];
}

} // namespace

// A slot is found by its source row alone, though it holds just the columns left to right of one
// frame; DrawArea therefore empties both slots before it starts. Moving from source rows 4 and 5
// to 5 and 6 scales row 6 only. keep is the other row of the pair, whose slot must not be
// overwritten while the blend needs it.
const uint32_t* TFrameScaler::ScaledRow(const TFrameView& frame, int32_t sourceRow, int32_t keep,
                                        int32_t left, int32_t right) {
    for (TScaledRow& row : FScaled)
        if (row.SourceRow == sourceRow) return row.Pixels.data();
    // Reuse the slot that does not hold the row still needed.
    TScaledRow& slot = FScaled[0].SourceRow == keep ? FScaled[1] : FScaled[0];
    slot.SourceRow = sourceRow;
    slot.Pixels.resize(FColumns.First.size());
    FKernels->Linear(frame.Pixels + ptrdiff_t(sourceRow) * frame.Pitch, FColumnReads, left, right,
                     slot.Pixels.data());
    return slot.Pixels.data();
}

TChangedBand TFrameScaler::Reach(const TChangedBand& band) const {
    const auto [left, right] = FColumns.Reaching(band.Left, band.Right);
    const auto [top, bottom] = FRows.Reaching(band.Top, band.Bottom);
    if (left >= right || top >= bottom) return {0, 0, 0, 0};
    return {left, top, right, bottom};
}

TChangedBand TFrameScaler::Draw(const TFrameView& frame, const TChangedBand& band, uint8_t* target,
                                int32_t pitch, const PixelConvert::TLookup* lookup) {
    const TChangedBand reach = Reach(band);
    if (reach.Left < reach.Right) DrawArea(frame, reach, target, pitch, lookup);
    return reach;
}

void TFrameScaler::DrawArea(const TFrameView& frame, const TChangedBand& area, uint8_t* target,
                            int32_t pitch, const PixelConvert::TLookup* lookup) {
    const auto [left, top, right, bottom] = area;
    // Rows scaled across are kept for the columns of this call only.
    FScaled[0].SourceRow = FScaled[1].SourceRow = -1;
    for (int32_t y = top; y < bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(target + ptrdiff_t(y) * pitch);
        const int32_t upperRow = FRows.First[size_t(y)];
        const int32_t lowerRow = FRows.Second[size_t(y)];
        if (FNearest) {
            // An enlarged row repeats the one above it when both read the same source row.
            if (y > top && FRows.First[size_t(y - 1)] == upperRow) {
                // The row above has already been through lookup, so the copy skips that step;
                // mapping it again would apply the tables twice.
                const auto* above =
                    reinterpret_cast<const uint32_t*>(target + ptrdiff_t(y - 1) * pitch);
                std::memcpy(row + left, above + left, size_t(right - left) * 4);
                continue;
            }
            FKernels->Nearest(frame.Pixels + ptrdiff_t(upperRow) * frame.Pitch, FColumnReads, left,
                              right, row);
        } else {
            const uint32_t* upper = ScaledRow(frame, upperRow, lowerRow, left, right);
            const uint32_t* lower = ScaledRow(frame, lowerRow, upperRow, left, right);
            FKernels->Blend(upper, lower, FRows.Weight[size_t(y)], left, right, row);
        }
        // Mapping comes after the blend, so the mixing works on unmapped colours and the rows kept
        // in FScaled stay unmapped.
        if (lookup)
            for (int32_t x = left; x < right; ++x) row[x] = Mapped(row[x], *lookup);
    }
}
