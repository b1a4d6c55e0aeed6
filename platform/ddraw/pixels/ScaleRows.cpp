/*
 * Scales rows of 3-byte pixels across, by nearest pixel or by mixing two, and blends two scaled
 * rows into one, with portable, SSE2 and AVX2 loops offered as tables of functions. Each vector
 * loop takes the columns it can and hands the rest to a narrower one, down to the portable loop.
 * GroupColumns prepares the shuffle indexes that the AVX2 loops try first, so it must run once the
 * column offsets are known. Available lists the tables from narrowest to widest, and Fastest takes
 * the last.
 */
#include "ddraw/pixels/ScaleRows.h"

#include <algorithm>
#include <bit>
#include <cstring>

// SSE2 is part of every x86-64 processor; AVX2 is asked for at run time.
#if defined(__x86_64__)
#include <immintrin.h>
#define OSTRELLE_HAVE_X86_ROWS 1
#endif

namespace ScaleRows {

static_assert(std::endian::native == std::endian::little,
              "the loops read pixels as little-endian words");

namespace {

constexpr uint32_t Opaque = 0xFF000000u;

// Reads exactly three bytes, so it can be used on the last pixel of a row, where a four-byte load
// would run past the end.
inline uint32_t Load(const uint8_t* pixel) {
    return uint32_t(pixel[2]) << 16 | uint32_t(pixel[1]) << 8 | pixel[0];
}

// Red and blue, then green, of two pixels mixed in one multiply each: weight is the second
// pixel's share of 256. Each channel comes out as (first * (256 - weight) + second * weight)
// >> 8, which the vector loops reproduce lane by lane.
inline uint32_t Mix(uint32_t first, uint32_t second, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    // Blue's sum is at most 255 * 256 = 65280, which fits in 16 bits and so cannot carry into red
    // above it. With values 200 and 100 and weight 64 a channel gives (200 * 192 + 100 * 64) >> 8
    // = 175. The masks on return remove the fractions that the shift leaves between the channels.
    const uint32_t redBlue = ((first & 0xFF00FF) * keep + (second & 0xFF00FF) * weight) >> 8;
    const uint32_t green = ((first & 0x00FF00) * keep + (second & 0x00FF00) * weight) >> 8;
    return Opaque | (redBlue & 0xFF00FF) | (green & 0x00FF00);
}

void LinearScalar(const uint8_t* source, const TColumns& columns, int32_t left, int32_t right,
                  uint32_t* target) {
    for (int32_t x = left; x < right; ++x) {
        const auto i = size_t(x);
        // Weight holds the same number in both 16-bit halves for the vector loops; Mix needs it
        // once.
        target[x] = Mix(Load(source + columns.FirstOffset[i]),
                        Load(source + columns.SecondOffset[i]), columns.Weight[i] & 0xFFFF);
    }
}

void NearestScalar(const uint8_t* source, const TColumns& columns, int32_t left, int32_t right,
                   uint32_t* target) {
    for (int32_t x = left; x < right; ++x)
        target[x] = Opaque | Load(source + columns.FirstOffset[size_t(x)]);
}

// Both inputs are rows already scaled across, indexed by target column, and down is the lower
// row's share of 256.
void BlendScalar(const uint32_t* upper, const uint32_t* lower, uint32_t down, int32_t left,
                 int32_t right, uint32_t* target) {
    for (int32_t x = left; x < right; ++x) target[x] = Mix(upper[x], lower[x], down);
}

constexpr TKernels ScalarKernels{"scalar", LinearScalar, NearestScalar, BlendScalar};

#ifdef OSTRELLE_HAVE_X86_ROWS

// Four bytes from a 3-byte pixel: its colour and the next pixel's first byte, which the
// loops overwrite with the opaque top byte.
inline int32_t Word(const uint8_t* pixel) {
    int32_t word;
    // A 3-byte pixel often starts at an address that is not a multiple of four, which memcpy
    // allows and a plain 32-bit read does not.
    std::memcpy(&word, pixel, 4);
    return word;
}

// Blue and red in the even 16-bit lanes, green and the top byte in the odd ones: each lane
// holds one channel's sum, at most 255 * 256, so 16-bit multiplies cannot overflow.
inline __m128i Mix4(__m128i first, __m128i second, __m128i weight) {
    // Both lanes of a pixel carry the same weight, so this one subtraction gives the first pixel's
    // share for all channels.
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(256), weight);
    const __m128i even = _mm_set1_epi32(0x00FF00FF);
    const __m128i blueRed =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(first, even), keep),
                                     _mm_mullo_epi16(_mm_and_si128(second, even), weight)),
                       8);
    // Green's sum is left unshifted: its high byte is the result and already lies where green
    // belongs in the word. A sum of 44800 is 0xAF00, and 0xAF is 175, as in Mix. The mask drops
    // the fraction and the whole lane of the top byte, which holds a neighbour's colour or an old
    // 0xFF.
    const __m128i green =
        _mm_and_si128(_mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(first, 8), keep),
                                    _mm_mullo_epi16(_mm_srli_epi16(second, 8), weight)),
                      _mm_set1_epi32(0x0000FF00));
    return _mm_or_si128(_mm_or_si128(blueRed, green), _mm_set1_epi32(int32_t(Opaque)));
}

// SSE2 has no gather instruction, so the four words are loaded one at a time.
inline __m128i Gather4(const uint8_t* source, const int32_t* offsets) {
    return _mm_setr_epi32(Word(source + offsets[0]), Word(source + offsets[1]),
                          Word(source + offsets[2]), Word(source + offsets[3]));
}

void LinearSse2(const uint8_t* source, const TColumns& columns, int32_t left, int32_t right,
                uint32_t* target) {
    // From WideEnd on, a column may read the last source pixel, where Word would need a byte
    // beyond the row. Those columns, and any remainder under four, go to the portable loop.
    const int32_t wide = std::min(right, columns.WideEnd);
    int32_t x = left;
    for (; x + 4 <= wide; x += 4) {
        // Four 32-bit entries fill all eight 16-bit lanes, two for each pixel.
        const __m128i weight =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns.Weight.data() + x));
        const __m128i mixed = Mix4(Gather4(source, columns.FirstOffset.data() + x),
                                   Gather4(source, columns.SecondOffset.data() + x), weight);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), mixed);
    }
    LinearScalar(source, columns, x, right, target);
}

void NearestSse2(const uint8_t* source, const TColumns& columns, int32_t left, int32_t right,
                 uint32_t* target) {
    // The same four-byte loads are made here, so the same limit holds although only the first
    // pixel of each column is used.
    const int32_t wide = std::min(right, columns.WideEnd);
    const __m128i opaque = _mm_set1_epi32(int32_t(Opaque));
    int32_t x = left;
    for (; x + 4 <= wide; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x),
                         _mm_or_si128(Gather4(source, columns.FirstOffset.data() + x), opaque));
    NearestScalar(source, columns, x, right, target);
}

void BlendSse2(const uint32_t* upper, const uint32_t* lower, uint32_t down, int32_t left,
               int32_t right, uint32_t* target) {
    // One weight serves the whole row, unlike the weights across, which change from column to
    // column.
    const __m128i weight = _mm_set1_epi16(int16_t(down));
    int32_t x = left;
    // The inputs are whole 32-bit words, so loading four of them needs no WideEnd limit, just four
    // columns left before right.
    for (; x + 4 <= right; x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), Mix4(a, b, weight));
    }
    BlendScalar(upper, lower, down, x, right, target);
}

constexpr TKernels Sse2Kernels{"sse2", LinearSse2, NearestSse2, BlendSse2};

// The same sums eight pixels at a time, each pixel's four bytes fetched by one gather.
#define OSTRELLE_AVX2 __attribute__((target("avx2")))

// Works as Mix4 does, on eight pixels; the two must stay in step, or the colours would change
// where one loop hands over to the other.
OSTRELLE_AVX2 inline __m256i Mix8(__m256i first, __m256i second, __m256i weight) {
    const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(256), weight);
    const __m256i even = _mm256_set1_epi32(0x00FF00FF);
    const __m256i blueRed = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(first, even), keep),
                         _mm256_mullo_epi16(_mm256_and_si256(second, even), weight)),
        8);
    const __m256i green =
        _mm256_and_si256(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(first, 8), keep),
                                          _mm256_mullo_epi16(_mm256_srli_epi16(second, 8), weight)),
                         _mm256_set1_epi32(0x0000FF00));
    return _mm256_or_si256(_mm256_or_si256(blueRed, green), _mm256_set1_epi32(int32_t(Opaque)));
}

OSTRELLE_AVX2 inline __m256i Gather8(const uint8_t* source, const int32_t* offsets) {
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets));
    // The offsets count bytes, hence the scale of 1. Each fetch takes four bytes, so callers must
    // stay below WideEnd.
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(source), at, 1);
}

// Two groups of four columns: each group's 16 bytes in one half, the byte shuffle picking
// every column's pixel out of them.
OSTRELLE_AVX2 inline __m256i Shuffle8(const uint8_t* source, const int32_t* starts,
                                      const uint8_t* indexes) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + starts[0]));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + starts[1]));
    // The AVX2 byte shuffle picks only within its own 128-bit half, so each group's bytes must sit
    // in the half that its 16 indexes address.
    const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    return _mm256_shuffle_epi8(bytes,
                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(indexes)));
}

OSTRELLE_AVX2 inline __m128i Shuffle4(const uint8_t* source, int32_t start,
                                      const uint8_t* indexes) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + start)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(indexes)));
}

// The grouped columns within [left, right) by shuffles, the columns before the first whole
// group by the portable loop; returns where the grouped columns end.
template <bool Linear>
OSTRELLE_AVX2 int32_t GroupedAvx2(const uint8_t* source, const TColumns& columns, int32_t left,
                                  int32_t right, uint32_t* target) {
    const int32_t end = std::min(right, columns.GroupEnd);
    // Returning left unchanged tells the caller that nothing was drawn, so its own loops begin
    // there.
    if (left >= end) return left;
    // Groups start at multiples of four: from left 5 the portable loop draws columns 5 to 7 and
    // the shuffles begin at 8. When end comes first, as with columns 5 to 6, the portable loop
    // draws them all and the loops below do not run.
    const int32_t aligned = std::min((left + 3) & ~3, end);
    if (Linear)
        LinearScalar(source, columns, left, aligned, target);
    else
        NearestScalar(source, columns, left, aligned, target);
    const __m256i opaque = _mm256_set1_epi32(int32_t(Opaque));
    int32_t x = aligned;
    for (; x + 8 <= end; x += 8) {
        // x is a multiple of four here, so this division is exact; x + 8 <= end means that this
        // group and the next are both usable.
        const size_t group = size_t(x) / 4;
        const int32_t* starts = columns.GroupStart.data() + group;
        const __m256i first = Shuffle8(source, starts, columns.GroupFirst.data() + group * 16);
        __m256i words;
        if (Linear) {
            const __m256i second =
                Shuffle8(source, starts, columns.GroupSecond.data() + group * 16);
            const __m256i weight =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns.Weight.data() + x));
            words = Mix8(first, second, weight);
        } else {
            // The shuffle leaves the top byte zero, as its index there is 0x80, so the opaque byte
            // can simply be merged in.
            words = _mm256_or_si256(first, opaque);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + x), words);
    }
    // At most one whole group is left after steps of eight, and it is taken at half width.
    if (x + 4 <= end) {
        const size_t group = size_t(x) / 4;
        const int32_t start = columns.GroupStart[group];
        const __m128i first = Shuffle4(source, start, columns.GroupFirst.data() + group * 16);
        __m128i words;
        if (Linear) {
            const __m128i second = Shuffle4(source, start, columns.GroupSecond.data() + group * 16);
            const __m128i weight =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns.Weight.data() + x));
            words = Mix4(first, second, weight);
        } else {
            // The cast takes the low half of the constant already made and costs no instruction.
            words = _mm_or_si128(first, _mm256_castsi256_si128(opaque));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), words);
        x += 4;
    }
    // When right cuts through a group, up to three columns before end are still undrawn; the
    // caller goes on from x and covers them.
    return x;
}

OSTRELLE_AVX2 void LinearAvx2(const uint8_t* source, const TColumns& columns, int32_t left,
                              int32_t right, uint32_t* target) {
    const int32_t wide = std::min(right, columns.WideEnd);
    // The grouped columns end at the first group that does not fit in 16 bytes. From there the
    // gathers continue up to WideEnd, then LinearSse2 takes a last four if they fit and passes the
    // rest to the portable loop.
    int32_t x = GroupedAvx2<true>(source, columns, left, right, target);
    for (; x + 8 <= wide; x += 8) {
        const __m256i weight =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns.Weight.data() + x));
        const __m256i mixed = Mix8(Gather8(source, columns.FirstOffset.data() + x),
                                   Gather8(source, columns.SecondOffset.data() + x), weight);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + x), mixed);
    }
    LinearSse2(source, columns, x, right, target);
}

OSTRELLE_AVX2 void NearestAvx2(const uint8_t* source, const TColumns& columns, int32_t left,
                               int32_t right, uint32_t* target) {
    const int32_t wide = std::min(right, columns.WideEnd);
    const __m256i opaque = _mm256_set1_epi32(int32_t(Opaque));
    // Template argument false skips the second pixel and the weights, leaving one shuffle per
    // group and no mixing.
    int32_t x = GroupedAvx2<false>(source, columns, left, right, target);
    for (; x + 8 <= wide; x += 8)
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(target + x),
            _mm256_or_si256(Gather8(source, columns.FirstOffset.data() + x), opaque));
    NearestSse2(source, columns, x, right, target);
}

OSTRELLE_AVX2 void BlendAvx2(const uint32_t* upper, const uint32_t* lower, uint32_t down,
                             int32_t left, int32_t right, uint32_t* target) {
    const __m256i weight = _mm256_set1_epi16(int16_t(down));
    int32_t x = left;
    for (; x + 8 <= right; x += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + x));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + x), Mix8(a, b, weight));
    }
    // Up to seven columns remain here: BlendSse2 takes four of them if it can and the portable
    // loop the last three or fewer.
    BlendSse2(upper, lower, down, x, right, target);
}

#undef OSTRELLE_AVX2

constexpr TKernels Avx2Kernels{"avx2", LinearAvx2, NearestAvx2, BlendAvx2};

#endif

} // namespace

void GroupColumns(TColumns& columns, int32_t sourceBytes) {
    constexpr int32_t GroupBytes = 16;
    // Columns beyond the last multiple of four form no group and are left to the other loops.
    const size_t groups = columns.FirstOffset.size() / 4;
    columns.GroupStart.assign(groups, 0);
    // A shuffle index with its high bit set writes a zero byte. The loop below fills three of
    // every four indexes, so each pixel's top byte keeps 0x80.
    columns.GroupFirst.assign(groups * 16, 0x80);
    columns.GroupSecond.assign(groups * 16, 0x80);
    columns.GroupEnd = 0;
    for (size_t group = 0; group < groups; ++group) {
        const size_t x = group * 4;
        // A group needs its four columns' pixels within 16 bytes of start, and those 16 bytes
        // within the row, since the shuffle loads them all. At nearest half size the first offsets
        // are 3, 9, 15 and 21: they span 21 bytes, so grouping stops at once. It breaks rather
        // than skips because GroupEnd can only describe an unbroken run from column 0.
        const int32_t start = columns.FirstOffset[x];
        // Offsets never decrease along the row: the group's last second pixel is its furthest.
        if (columns.SecondOffset[x + 3] + 3 - start > GroupBytes ||
            start + GroupBytes > sourceBytes)
            break;
        columns.GroupStart[group] = start;
        for (size_t i = 0; i < 4; ++i)
            for (int32_t byte = 0; byte < 3; ++byte) {
                // Indexes count from start, not from the row's beginning. At nearest double size
                // the first group's offsets 0, 0, 3, 3 give 0 1 2, 0 1 2, 3 4 5, 3 4 5, each
                // followed by 0x80.
                columns.GroupFirst[group * 16 + i * 4 + size_t(byte)] =
                    uint8_t(columns.FirstOffset[x + i] - start + byte);
                columns.GroupSecond[group * 16 + i * 4 + size_t(byte)] =
                    uint8_t(columns.SecondOffset[x + i] - start + byte);
            }
        // Moves on only once the group's start and indexes are stored, so the columns before
        // GroupEnd have complete entries.
        columns.GroupEnd = int32_t(x + 4);
    }
}

const TKernels& Scalar() { return ScalarKernels; }

std::vector<const TKernels*> Available() {
    std::vector<const TKernels*> kernels{&ScalarKernels};
#ifdef OSTRELLE_HAVE_X86_ROWS
    // New tables belong in order of speed, because Fastest takes the back of this list; the
    // portable one at the front means it is never empty.
    kernels.push_back(&Sse2Kernels);
    if (__builtin_cpu_supports("avx2")) kernels.push_back(&Avx2Kernels);
#endif
    return kernels;
}

const TKernels& Fastest() {
    // The processor is asked once, on the first call. The vector is gone afterwards, but the
    // pointer stays valid because it refers to a table with static lifetime.
    static const TKernels* const fastest = Available().back();
    return *fastest;
}

} // namespace ScaleRows
