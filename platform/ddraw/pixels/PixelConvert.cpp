#include "ddraw/pixels/PixelConvert.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define OSTRELLE_HAVE_SSSE3_PATH 1
#endif

namespace PixelConvert {

static_assert(std::endian::native == std::endian::little,
              "the conversions read little-endian words");

// The unused top byte is written as 0xFF: a compositor or capture that reads the words as
// ARGB would otherwise take every pixel for transparent.
constexpr uint32_t Opaque = 0xFF000000u;

// Four pixels at a time: three little-endian words hold B G R B | G R B G | R B G R.
void RowPlainScalar(const uint8_t* source, uint32_t* target, int32_t width) {
    int32_t x = 0;
    for (; x + 4 <= width; x += 4, source += 12, target += 4) {
        uint32_t w0, w1, w2;
        std::memcpy(&w0, source, 4);
        std::memcpy(&w1, source + 4, 4);
        std::memcpy(&w2, source + 8, 4);
        target[0] = Opaque | (w0 & 0xFFFFFF);
        target[1] = Opaque | w0 >> 24 | (w1 & 0xFFFF) << 8;
        target[2] = Opaque | w1 >> 16 | (w2 & 0xFF) << 16;
        target[3] = Opaque | w2 >> 8;
    }
    for (; x < width; ++x, source += 3)
        *target++ = Opaque | uint32_t(source[2]) << 16 | uint32_t(source[1]) << 8 | source[0];
}

#ifdef OSTRELLE_HAVE_SSSE3_PATH
namespace {

// One byte shuffle spreads four 3-byte pixels over four words, then the top bytes are set.
__attribute__((target("ssse3"))) void RowPlainSsse3(const uint8_t* source, uint32_t* target,
                                                    int32_t width) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(int32_t(Opaque));
    int32_t x = 0;
    // The second load reads 4 bytes past the 8 pixels, so the loop stops while at least two
    // more pixels of the row follow.
    for (; x + 10 <= width; x += 8, source += 24, target += 8) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target),
                         _mm_or_si128(_mm_shuffle_epi8(first, spread), opaque));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 4),
                         _mm_or_si128(_mm_shuffle_epi8(second, spread), opaque));
    }
    RowPlainScalar(source, target, width - x);
}

bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

} // namespace
#endif

void RowPlain(const uint8_t* source, uint32_t* target, int32_t width) {
#ifdef OSTRELLE_HAVE_SSSE3_PATH
    if (HasSsse3()) {
        RowPlainSsse3(source, target, width);
        return;
    }
#endif
    RowPlainScalar(source, target, width);
}

void RowThroughLookup(const uint8_t* source, uint32_t* target, int32_t width,
                      const TLookup& lookup) {
    const auto& red = lookup[0];
    const auto& green = lookup[1];
    const auto& blue = lookup[2];
    for (int32_t x = 0; x < width; ++x, source += 3)
        target[x] = Opaque | uint32_t(red[source[2]]) << 16 | uint32_t(green[source[1]]) << 8 |
                    blue[source[0]];
}

} // namespace PixelConvert
