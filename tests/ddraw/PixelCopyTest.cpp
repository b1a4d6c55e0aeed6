// The keyed copies (by kept spans, and the one-off Keyed) must leave out exactly the pixels
// of the key colour, for any pattern and any rectangle of the picture.

#include "ddraw/pixels/PixelCopy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr uint32_t Key = 0x010101;

struct TPicture {
    int32_t Width;
    int32_t Height;
    ptrdiff_t Pitch;
    std::vector<uint8_t> Pixels; // with the 4 bytes of slack the copies may read
};

// keyShare in percent; runs of the given mean length, so both fine and coarse patterns occur.
TPicture MakePicture(int32_t width, int32_t height, int keyShare, int runLength, unsigned seed) {
    TPicture picture{width, height, (width * 3 + 3) & ~3, {}};
    picture.Pixels.assign(size_t(picture.Pitch) * size_t(height) + 4, 0);
    std::mt19937 random(seed);
    bool keyed = false;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            if (int(random() % unsigned(runLength)) == 0) keyed = int(random() % 100) < keyShare;
            // Opaque pixels include values one unit off the key and true black.
            const uint32_t value =
                keyed ? Key : (random() % 4 == 0 ? 0x010100 + random() % 3 : random() & 0xFFFFFF);
            uint8_t* p = picture.Pixels.data() + y * picture.Pitch + x * 3;
            p[0] = uint8_t(value);
            p[1] = uint8_t(value >> 8);
            p[2] = uint8_t(value >> 16);
        }
    return picture;
}

struct SpanCase {
    const char* Name;
    int32_t Width, Height;
    int KeyShare, RunLength;
    int32_t Left, Top, CopyWidth, CopyHeight;
    uint32_t CopyKey;
};

class KeyedBySpans : public testing::TestWithParam<SpanCase> {};

TEST_P(KeyedBySpans, LeaveOutExactlyTheKeyColour) {
    const SpanCase& c = GetParam();
    const TPicture picture = MakePicture(c.Width, c.Height, c.KeyShare, c.RunLength, 17);
    const ptrdiff_t targetPitch = c.CopyWidth * 3 + 5; // a pitch unlike the source's
    std::vector<uint8_t> expected(size_t(targetPitch) * size_t(c.CopyHeight), 0xA5);
    std::vector<uint8_t> actual = expected;
    // Pixel by pixel: every source pixel that is not the key, in place.
    for (int32_t y = 0; y < c.CopyHeight; ++y)
        for (int32_t x = 0; x < c.CopyWidth; ++x) {
            const uint8_t* p =
                picture.Pixels.data() + (c.Top + y) * picture.Pitch + (c.Left + x) * 3;
            if ((uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16) != c.CopyKey)
                std::memcpy(expected.data() + y * targetPitch + x * 3, p, 3);
        }
    const auto spans = PixelCopy::FindOpaqueSpans(picture.Pixels.data(), picture.Pitch,
                                                  picture.Width, picture.Height, c.CopyKey);
    ASSERT_EQ(spans.RowStart.size(), size_t(c.Height) + 1);
    PixelCopy::KeyedBySpans(spans, picture.Pixels.data(), picture.Pitch, c.Left, c.Top, c.CopyWidth,
                            c.CopyHeight, actual.data(), targetPitch);
    EXPECT_EQ(actual, expected);

    std::vector<uint8_t> oneOff(expected.size(), 0xA5);
    const uint8_t* from = picture.Pixels.data() + c.Top * picture.Pitch + c.Left * 3;
    PixelCopy::Keyed(from, picture.Pitch, oneOff.data(), targetPitch, c.CopyWidth, c.CopyHeight,
                     c.CopyKey);
    EXPECT_EQ(oneOff, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, KeyedBySpans,
    testing::Values(SpanCase{"rocks_like_whole", 800, 177, 40, 60, 0, 0, 800, 177, Key},
                    SpanCase{"fine_pattern_whole", 120, 40, 50, 2, 0, 0, 120, 40, Key},
                    SpanCase{"gull_frame_inside", 30, 440, 60, 4, 0, 121, 30, 11, Key},
                    SpanCase{"left_edge_clipped", 30, 44, 60, 4, 7, 11, 23, 11, Key},
                    SpanCase{"right_edge_clipped", 30, 44, 60, 4, 0, 22, 12, 11, Key},
                    SpanCase{"one_pixel", 19, 28, 50, 3, 18, 27, 1, 1, Key},
                    SpanCase{"all_key", 50, 5, 100, 50, 0, 0, 50, 5, Key},
                    SpanCase{"no_key", 50, 5, 0, 50, 3, 1, 40, 3, Key},
                    SpanCase{"key_no_pixel_can_hold", 50, 5, 50, 3, 0, 0, 50, 5, 0xFFFFFFFFu}),
    [](const testing::TestParamInfo<SpanCase>& param) { return std::string(param.param.Name); });

} // namespace
