// The sky, sea and rock pictures: formats, frame layout, the sea's loop and the
// seams the layering relies on.
#include "tests/art/AssetFiles.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>

namespace arttest {
namespace {

// The sea picture is one tall strip with its frames stacked downwards, so frame f starts at
// picture row f * 166; frame 2, for example, covers rows 332 to 497. The size check below
// multiplies the two constants (166 * 32 = 5312 rows), so neither can change without a new
// picture.
constexpr int kSeaFrameRows = 166;
constexpr int kSeaFrames = 32;

// The picture is decoded on the first call and kept in a function-local static, so the tests that
// compare pixels share one decode. Sea() below works the same way.
const JpegInfo& Ground() {
    static const JpegInfo info = DecodeJpeg(ReadAsset("scene/ground.jpg"));
    return info;
}
const JpegInfo& Sea() {
    static const JpegInfo info = DecodeJpeg(ReadAsset("scene/sea.jpg"));
    return info;
}

struct JpegCase {
    const char* path;
    int width, height;
};

class SceneJpeg : public testing::TestWithParam<JpegCase> {};

TEST_P(SceneJpeg, IsBaselineColourJfifOfTheLaidOutSize) {
    // This decodes from the parameter's path rather than through Ground() or Sea(), because the
    // Setup thumbnail goes through the same checks.
    const JpegInfo info = DecodeJpeg(ReadAsset(GetParam().path));
    EXPECT_TRUE(info.jfif);
    EXPECT_TRUE(info.baseline);
    EXPECT_EQ(info.components, 3);
    EXPECT_EQ(info.picture.width, GetParam().width);
    EXPECT_EQ(info.picture.height, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Pictures, SceneJpeg,
                         testing::Values(JpegCase{"scene/ground.jpg", 800, 600},
                                         JpegCase{"scene/sea.jpg", 800, kSeaFrameRows* kSeaFrames},
                                         JpegCase{"setup/thumbnail.jpg", 91, 68}));

TEST(SeaLoop, StepFromLastFrameToFirstIsLikeAnyOtherStep) {
    const Picture& sea = Sea().picture;
    std::vector<double> steps;
    // Stopping at f + 1 < kSeaFrames gives 31 steps, from 0 to 1 up to 30 to 31. The step from 31
    // back to 0 is left out, so it is measured against a range it did not help to set.
    for (int f = 0; f + 1 < kSeaFrames; ++f)
        steps.push_back(
            MeanAbsDifference(sea, f * kSeaFrameRows, sea, (f + 1) * kSeaFrameRows, kSeaFrameRows));
    const double wrap =
        MeanAbsDifference(sea, (kSeaFrames - 1) * kSeaFrameRows, sea, 0, kSeaFrameRows);
    const auto [lowest, highest] = std::minmax_element(steps.begin(), steps.end());
    // Both bounds matter: a wrap below the smallest step would look like a pause, and one above
    // the largest like a jump.
    EXPECT_GE(wrap, *lowest);
    EXPECT_LE(wrap, *highest);
    // And the water does move from frame to frame.
    EXPECT_GT(*lowest, 1.0);
}

TEST(SeaLoop, NoFrameRepeatsAnother) {
    const Picture& sea = Sea().picture;
    // Starting b at a + 1 compares each pair once, 32 * 31 / 2 = 496 pairs, and leaves out a frame
    // against itself, where the difference would be zero.
    for (int a = 0; a < kSeaFrames; ++a)
        for (int b = a + 1; b < kSeaFrames; ++b)
            ASSERT_GT(
                MeanAbsDifference(sea, a * kSeaFrameRows, sea, b * kSeaFrameRows, kSeaFrameRows),
                1.0)
                << "frames " << a << " and " << b;
}

// The sky covers screen rows 381-384, the first four rows of every sea frame,
// so what shows is sky row 384 directly over sea row 4.
TEST(SkySeaSeam, HiddenSeaRowsMatchTheSkyRowsOverThem) {
    const Picture& ground = Ground().picture;
    const Picture& sea = Sea().picture;
    for (int f = 0; f < kSeaFrames; ++f)
        EXPECT_LT(MeanAbsDifference(ground, 381, sea, f * kSeaFrameRows, 4), 5.0) << "frame " << f;
}

TEST(SkySeaSeam, StepAcrossTheSeamIsNoBiggerThanAStepWithinTheSea) {
    const Picture& ground = Ground().picture;
    const Picture& sea = Sea().picture;
    for (int f = 0; f < kSeaFrames; ++f) {
        // Row 4 of the frame is the first one the sky does not cover, so a single row on each side
        // of the seam is compared.
        const double seam = MeanAbsDifference(ground, 384, sea, f * kSeaFrameRows + 4, 1);
        // The yardstick comes from the same frame, rows 4 and 5, so a rougher sea allows a rougher
        // seam. If those rows differ by 4, the seam must stay below 4 * 1.5 + 2 = 8; the added 2
        // leaves some room when they hardly differ.
        const double within =
            MeanAbsDifference(sea, f * kSeaFrameRows + 4, sea, f * kSeaFrameRows + 5, 1);
        EXPECT_LT(seam, within * 1.5 + 2.0) << "frame " << f;
    }
}

TEST(Sky, HorizonSeparatesBrightSkyFromDarkerWater) {
    const Picture& ground = Ground().picture;
    // The weights add up to 1, so the result is on the same scale as the colour channels.
    // Averaging over the full width keeps a few bright or dark pixels from deciding the outcome.
    auto luma = [&](int row) {
        double sum = 0;
        for (int x = 0; x < ground.width; ++x) {
            const Rgb& p = ground.At(x, row);
            sum += 0.3 * p.r + 0.59 * p.g + 0.11 * p.b;
        }
        return sum / ground.width;
    };
    EXPECT_GT(luma(375), luma(390) + 30);
}

class Rocks : public testing::Test {
protected:
    static const BmpInfo& Info() {
        static const BmpInfo info = DecodeBmpFile(ReadAsset("scene/stone.bmp"));
        return info;
    }
    // The match is exact: black, one step away in each channel, counts as rock. A looser
    // comparison would open holes wherever the rocks are drawn in true black.
    static bool Clear(int x, int y) { return Info().picture.At(x, y) == Rgb{1, 1, 1}; }
};

TEST_F(Rocks, IsAnUncompressedBottomUpSeventeenColourBitmap) {
    const Bytes file = ReadAsset("scene/stone.bmp");
    EXPECT_EQ(Tag(file, 0).substr(0, 2), "BM");
    EXPECT_EQ(Le32(file, 14), 40u);
    EXPECT_EQ(Info().width, 800);
    EXPECT_EQ(Info().height, 177);
    EXPECT_EQ(Info().bitsPerPixel, 8);
    EXPECT_EQ(Info().compression, 0u);
    EXPECT_EQ(Info().coloursUsed, 17u);
    // Pixels start right after the file header, the info header and 17 four-byte palette entries:
    // 14 + 40 + 68 = 122.
    EXPECT_EQ(Le32(file, 10), 14u + 40u + 17u * 4u);
    // A row of 800 one-byte pixels is already a multiple of four, so no row padding enters the
    // sum: 122 + 141600 = 141722 bytes.
    EXPECT_EQ(file.size(), 14u + 40u + 17u * 4u + 800u * 177u);
}

TEST_F(Rocks, TransparentColourIsTheTopLeftPixelAndOnlyOnePaletteEntry) {
    EXPECT_EQ(Info().picture.At(0, 0), (Rgb{1, 1, 1}));
    EXPECT_EQ(std::count(Info().palette.begin(), Info().palette.end(), Rgb{1, 1, 1}), 1);
}

TEST_F(Rocks, TrueBlackIsDrawnInsideTheRocks) {
    const auto& px = Info().picture.pixels;
    EXPECT_GT(std::count(px.begin(), px.end(), Rgb{0, 0, 0}), 100);
}

TEST_F(Rocks, RowsBelowTheSeaAreSolidAcrossTheWholeWidth) {
    // Screen rows 547-599 are the rock layer's alone: picture rows 124-176.
    for (int y = 124; y < 177; ++y)
        for (int x = 0; x < 800; ++x)
            ASSERT_FALSE(Clear(x, y)) << "clear pixel at " << x << "," << y;
}

TEST_F(Rocks, SeaShowsAboveAnUnevenOutline) {
    int clear = 0;
    std::vector<int> tops;
    for (int x = 0; x < 800; ++x) {
        // top ends as the number of clear pixels above the first rock pixel in this column. The
        // bound is tested before the pixel is read, so a wholly clear column would stop at 177
        // without reading past the picture.
        int top = 0;
        while (top < 177 && Clear(x, top)) ++top;
        tops.push_back(top);
        for (int y = 0; y < 124; ++y) clear += Clear(x, y);
    }
    // More than a quarter of the area above row 124 must be clear, that is, over 24800 of its
    // 99200 pixels.
    EXPECT_GT(clear, 800 * 124 / 4);
    const auto [lowest, highest] = std::minmax_element(tops.begin(), tops.end());
    EXPECT_LT(*lowest, 40);   // some rock rises high
    EXPECT_GT(*highest, 100); // and somewhere the sea reaches far down
}

} // namespace
} // namespace arttest
