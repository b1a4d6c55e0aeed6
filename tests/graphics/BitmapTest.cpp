// Bitmap files and DIBs: the layouts the scene and the preview use, read exactly.

#include "tests/support/PictureFixtures.h"
#include "vcl/core/SysUtils.h"
#include "vcl/graphics/BmpReader.h"
#include "vcl/graphics/Graphics.h"

#include <gtest/gtest.h>

using Fixtures::TRgb;

namespace {

// Red follows the column and green the row, so swapped axes show: (2, 1) gives 26, 29, 3 but (1,
// 2) gives 13, 58, 3. The casts wrap at 256, so column 20 has red 260 - 256 = 4.
TRgb Gradient(int32_t x, int32_t y) {
    return TRgb{uint8_t(x * 13), uint8_t(y * 29), uint8_t(x + y)};
}

// The size is asserted first so that the loops stay inside the image. A failed ASSERT leaves this
// helper only; the calling test carries on with its next line.
void ExpectGradient(const TBgrImage& image, int32_t width, int32_t height) {
    ASSERT_EQ(image.Width, width);
    ASSERT_EQ(image.Height, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            ASSERT_EQ(Fixtures::PixelOf(image, x, y), Gradient(x, y)) << x << ", " << y;
}

struct TrueColourCase {
    int32_t Width;
    int32_t Height;
    // Chooses the order in which the fixture stores the rows. The expected pixels don't depend on
    // it.
    bool TopDown;
};

class TrueColourBitmap : public testing::TestWithParam<TrueColourCase> {};

// Rows of 24-bit pixels are padded to a multiple of four bytes: 30 pixels take 90 bytes and are
// stored in 92, 19 take 57 in 60, while 4 take 12 and need no padding. A reader that missed the
// padding would drift further with each row.
TEST_P(TrueColourBitmap, FileAndDibReadTopRowFirst) {
    const auto [width, height, topDown] = GetParam();
    const auto file = Fixtures::BitmapFile24(width, height, Gradient, topDown);
    ExpectGradient(BmpReader::ReadBitmapFile(file), width, height);
    // A packed DIB has no file header to say where the pixels start, so the reader has to work
    // that out from the info header.
    ExpectGradient(BmpReader::ReadDib(Fixtures::DibOf(file)), width, height);
}

// Odd widths need row padding; the gull strips are 30 and 19 wide.
INSTANTIATE_TEST_SUITE_P(Layouts, TrueColourBitmap,
                         testing::Values(TrueColourCase{30, 11, false},
                                         TrueColourCase{19, 7, false}, TrueColourCase{5, 3, true},
                                         TrueColourCase{1, 1, false}, TrueColourCase{4, 2, true}));

TEST(PaletteBitmap, SeventeenColoursAsTheRocksUse) {
    std::vector<TRgb> palette;
    for (int i = 0; i < 17; ++i)
        palette.push_back(TRgb{uint8_t(i * 15), uint8_t(255 - i), uint8_t(i)});
    // These two entries replace the generated ones. They differ by one step in each channel, so a
    // reader that rounded colours or merged near blacks would fail here.
    palette[0] = TRgb{1, 1, 1}; // the key colour
    palette[1] = TRgb{0, 0, 0}; // true black, drawn
    // Stays within 0 to 16, and each row starts three entries further on than the one before, so
    // rows read in the wrong order don't match. At (12, 5) it gives 27 % 17 = 10.
    auto index = [](int32_t x, int32_t y) { return uint8_t((x + 3 * y) % 17); };
    for (bool topDown : {false, true}) {
        // A width of 13 at one byte a pixel also needs padding, to 16 bytes a row.
        const auto file = Fixtures::BitmapFile8(13, 6, palette, index, topDown);
        for (const TBgrImage& image :
             {BmpReader::ReadBitmapFile(file), BmpReader::ReadDib(Fixtures::DibOf(file))}) {
            ASSERT_EQ(image.Width, 13);
            for (int32_t y = 0; y < 6; ++y)
                for (int32_t x = 0; x < 13; ++x)
                    ASSERT_EQ(Fixtures::PixelOf(image, x, y), palette[index(x, y)]);
        }
    }
}

TEST(PaletteBitmap, ColoursUsedZeroMeansAllTwoHundredFiftySix) {
    std::vector<TRgb> palette(256);
    for (int i = 0; i < 256; ++i) palette[size_t(i)] = TRgb{uint8_t(i), uint8_t(255 - i), 9};
    // Over 16 by 16 pixels this uses each index from 0 to 255 exactly once: (0, 3) is 3 and (15,
    // 15) is 255.
    auto index = [](int32_t x, int32_t y) { return uint8_t(x * 16 + y); };
    // The last argument is the header's count of colours used. It is 0 here although the palette
    // holds 256 entries.
    const auto file = Fixtures::BitmapFile8(16, 16, palette, index, false, 0);
    const TBgrImage image = BmpReader::ReadDib(Fixtures::DibOf(file));
    // The last entry comes out right only if the whole palette was taken.
    EXPECT_EQ(Fixtures::PixelOf(image, 15, 15), palette[255]);
    EXPECT_EQ(Fixtures::PixelOf(image, 0, 3), palette[3]);
}

TEST(PaletteBitmap, IndexBeyondAShortPaletteReadsBlack) {
    const std::vector<TRgb> palette{{200, 100, 50}, {10, 20, 30}};
    // The three pixels have indices 0, 1 and 250, and the palette has just two entries.
    const auto file = Fixtures::BitmapFile8(
        3, 1, palette, [](int32_t x, int32_t) { return uint8_t(x == 2 ? 250 : x); });
    const TBgrImage image = BmpReader::ReadBitmapFile(file);
    EXPECT_EQ(Fixtures::PixelOf(image, 1, 0), palette[1]);
    // An index outside the palette is not an error: the picture still loads and that pixel becomes
    // black.
    EXPECT_EQ(Fixtures::PixelOf(image, 2, 0), (TRgb{0, 0, 0}));
}

TEST(BitmapResource, LoadsThroughTheFinderOrReportsItMissing) {
    // The finder returns a span over this vector, so it has to live at least as long as the load
    // that reads it.
    const auto dib = Fixtures::DibOf(Fixtures::BitmapFile24(4, 3, Gradient));
    TBitmap bitmap;
    std::string askedType;
    bitmap.LoadFromResourceName(
        [&](std::string_view name,
            std::string_view type) -> std::optional<std::span<const uint8_t>> {
            // Copied into a string so that the type can be checked once the call has returned.
            askedType = type;
            if (name == "PREV_BITMAP") return std::span<const uint8_t>(dib);
            return std::nullopt;
        },
        "PREV_BITMAP");
    EXPECT_EQ(askedType, "BITMAP");
    ExpectGradient(bitmap.Image(), 4, 3);

    // Caught by hand rather than with EXPECT_THROW, because the message is checked too. An
    // exception of another type escapes the handler and fails the test.
    try {
        bitmap.LoadFromResourceName([](std::string_view, std::string_view) { return std::nullopt; },
                                    "PREV_BITMAP");
        FAIL() << "no exception";
    } catch (const EResNotFound& error) {
        EXPECT_EQ(error.Message(), "Resource PREV_BITMAP not found");
    }
    // This is the same bitmap that loaded successfully above, so its width of 4 must survive the
    // failed lookup.
    EXPECT_EQ(bitmap.Width(), 4) << "a failed load leaves the bitmap as it was";
}

TEST(BitmapErrors, CarryTheClassLibraryMessage) {
    try {
        // The signature is right, so what makes this invalid is that the data ends before the rest
        // of the header.
        BmpReader::ReadBitmapFile(std::vector<uint8_t>{'B', 'M'});
        FAIL() << "no exception";
    } catch (const EInvalidGraphic& error) {
        EXPECT_EQ(error.Message(), "Bitmap image is not valid");
    }
}

} // namespace
