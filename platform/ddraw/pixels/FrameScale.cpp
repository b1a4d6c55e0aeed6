/*
 * Scales 24-bit pixels onto 32-bit words through tables worked out once for each pair of sizes.
 * Prepare builds one table for columns and one for rows; Draw asks both which target pixels a
 * changed source band reaches, then fills just those. In linear mode a source row is first scaled
 * across into one of two cached rows, and each target row mixes two of them downwards. Prepare
 * must therefore run before Draw, with the size of the frame that Draw is given.
 */
#include "ddraw/pixels/FrameScale.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Linear, 2 source pixels onto 4: the positions are -64, 64, 192 and 320, which gives First 0 0 0
// 1, Second 0 1 1 1 and Weight 0 64 192 0. Nearest on the same sizes reads pixels 0 0 1 1.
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
            // Target pixels whose centre lies before the first source centre get a negative
            // position; clamping makes them repeat the edge pixel.
            const int64_t clamped = std::max<int64_t>(position, 0);
            first = int32_t(clamped >> 8);
            weight = int32_t(clamped & 255);
        }
        first = std::min(first, source - 1);
        const int32_t second = std::min(first + 1, source - 1);
        First[size_t(d)] = first;
        // A second pixel of weight 0 adds nothing, so it is not named: Reaching would otherwise
        // count target pixels that do not depend on it.
        Second[size_t(d)] = weight == 0 ? first : second;
        Weight[size_t(d)] = uint16_t(second == first ? 0 : weight);
    }
}

// A target pixel reads the range if its Second is at or past the beginning and its First is before
// the end. With First 0 0 0 1 and Second 0 1 1 1, source [1, 2) is read by targets [1, 4). A
// source pixel that is skipped when shrinking gives an empty range: nearest from 4 onto 2 reads
// pixels 1 and 3, so source [2, 3) gives {1, 1}.
std::pair<int32_t, int32_t> TFrameScaler::TAxis::Reaching(int32_t sourceBegin,
                                                          int32_t sourceEnd) const {
    // First and Second never decrease along the axis.
    const auto begin = std::lower_bound(Second.begin(), Second.end(), sourceBegin);
    const auto end = std::lower_bound(First.begin(), First.end(), sourceEnd);
    const auto from = int32_t(begin - Second.begin());
    const auto to = int32_t(end - First.begin());
    return {from, std::max(from, to)};
}

void TFrameScaler::Prepare(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height,
                           bool nearest) {
    // The target size is not stored apart: the lengths of the tables tell it.
    if (sourceWidth == FSourceWidth && sourceHeight == FSourceHeight && nearest == FNearest &&
        int32_t(FColumns.First.size()) == width && int32_t(FRows.First.size()) == height)
        return;
    FSourceWidth = sourceWidth;
    FSourceHeight = sourceHeight;
    FNearest = nearest;
    FColumns.Map(sourceWidth, width, nearest);
    FRows.Map(sourceHeight, height, nearest);
}

namespace {

// Red and blue, then green, of two 0x00RRGGBB pixels mixed in one multiply each: weight is
// the second pixel's share of 256.
inline uint32_t Blend(uint32_t first, uint32_t second, uint32_t weight) {
    // The shares add up to 256, so the largest sum, 0xFF00FF * 256, still fits in 32 bits, and
    // blue's part stays below red's. The masks afterwards drop the fractions. Blue 0 and 200 at
    // weight 64 give 200 * 64 >> 8 = 50.
    const uint32_t keep = 256 - weight;
    const uint32_t redBlue = ((first & 0xFF00FF) * keep + (second & 0xFF00FF) * weight) >> 8;
    const uint32_t green = ((first & 0x00FF00) * keep + (second & 0x00FF00) * weight) >> 8;
    return (redBlue & 0xFF00FF) | (green & 0x00FF00);
}

// Reads exactly three bytes, so the last pixel of a row needs no slack behind it.
inline uint32_t Load(const uint8_t* pixel) {
    return uint32_t(pixel[2]) << 16 | uint32_t(pixel[1]) << 8 | pixel[0];
}

inline uint32_t Mapped(uint32_t pixel, const PixelConvert::TLookup* lookup) {
    if (!lookup) return pixel;
    return uint32_t((*lookup)[0][pixel >> 16 & 0xFF]) << 16 |
           uint32_t((*lookup)[1][pixel >> 8 & 0xFF]) << 8 | (*lookup)[2][pixel & 0xFF];
}

} // namespace

// Draw asks for the upper and the lower row in turn, naming the other as keep, so fetching one
// never overwrites the other while both pointers are in use. Going down the picture, the old lower
// row often becomes the new upper one and is found here without scaling it again.
const uint32_t* TFrameScaler::ScaledRow(const TFrameView& frame, int32_t sourceRow, int32_t keep,
                                        int32_t left, int32_t right) {
    for (TScaledRow& row : FScaled)
        if (row.SourceRow == sourceRow) return row.Pixels.data();
    // Reuse the slot that does not hold the row still needed.
    TScaledRow& slot = FScaled[0].SourceRow == keep ? FScaled[1] : FScaled[0];
    slot.SourceRow = sourceRow;
    // The row has the full target width, since it is indexed by target column, but only
    // left..right-1 is filled in.
    slot.Pixels.resize(FColumns.First.size());
    const uint8_t* source = frame.Pixels + ptrdiff_t(sourceRow) * frame.Pitch;
    for (int32_t x = left; x < right; ++x) {
        const uint32_t first = Load(source + ptrdiff_t(FColumns.First[size_t(x)]) * 3);
        const uint32_t second = Load(source + ptrdiff_t(FColumns.Second[size_t(x)]) * 3);
        slot.Pixels[size_t(x)] = Blend(first, second, FColumns.Weight[size_t(x)]);
    }
    return slot.Pixels.data();
}

TChangedBand TFrameScaler::Draw(const TFrameView& frame, const TChangedBand& band, uint8_t* target,
                                int32_t pitch, const PixelConvert::TLookup* lookup) {
    const auto [left, right] = FColumns.Reaching(band.Left, band.Right);
    const auto [top, bottom] = FRows.Reaching(band.Top, band.Bottom);
    if (left >= right || top >= bottom) return {0, 0, 0, 0};
    // Rows scaled across are kept for the columns of this call only.
    FScaled[0].SourceRow = FScaled[1].SourceRow = -1;
    for (int32_t y = top; y < bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(target + ptrdiff_t(y) * pitch);
        const int32_t upperRow = FRows.First[size_t(y)];
        const int32_t lowerRow = FRows.Second[size_t(y)];
        if (FNearest) {
            const uint8_t* upper = frame.Pixels + ptrdiff_t(upperRow) * frame.Pitch;
            for (int32_t x = left; x < right; ++x)
                row[x] = Mapped(Load(upper + ptrdiff_t(FColumns.First[size_t(x)]) * 3), lookup);
            continue;
        }
        const uint32_t* upper = ScaledRow(frame, upperRow, lowerRow, left, right);
        const uint32_t* lower = ScaledRow(frame, lowerRow, upperRow, left, right);
        const uint32_t down = FRows.Weight[size_t(y)];
        int32_t x = left;
#ifdef __SSE2__
        if (!lookup) {
            // Four pixels at a time, each channel in a 16-bit lane: the same sums as Blend.
            const __m128i zero = _mm_setzero_si128();
            const __m128i lowerShare = _mm_set1_epi16(int16_t(down));
            const __m128i upperShare = _mm_set1_epi16(int16_t(256 - down));
            // The largest lane sum is 255 * 256 = 65280, which fits 16 unsigned bits; the logical
            // shift brings it back to at most 255, so packing does not saturate.
            for (; x + 4 <= right; x += 4) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
                const __m128i low = _mm_srli_epi16(
                    _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), upperShare),
                                  _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), lowerShare)),
                    8);
                const __m128i high = _mm_srli_epi16(
                    _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), upperShare),
                                  _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), lowerShare)),
                    8);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_packus_epi16(low, high));
            }
        }
#endif
        // Finishes the last one to three pixels, or does the whole row when there is a lookup or
        // no SSE2. The lookup comes after the blend, so it maps the mixed colour and not the two
        // source colours.
        for (; x < right; ++x) row[x] = Mapped(Blend(upper[x], lower[x], down), lookup);
    }
    return {left, top, right, bottom};
}
