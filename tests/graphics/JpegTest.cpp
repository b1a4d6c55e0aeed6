// JPEG pictures: decoded to the display's byte order, sized before decoding, shared on
// Assign, and refused cleanly when damaged.

#include "Jpeg.h"
#include "JpegReader.h"
#include "PictureFixtures.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>

using Fixtures::TRgb;

namespace {

TRgb Halves(int32_t x, int32_t) { return x < 24 ? TRgb{220, 30, 20} : TRgb{20, 40, 230}; }

void ExpectNear(TRgb actual, TRgb expected, int tolerance = 14) {
    EXPECT_LE(std::abs(actual.R - expected.R), tolerance);
    EXPECT_LE(std::abs(actual.G - expected.G), tolerance);
    EXPECT_LE(std::abs(actual.B - expected.B), tolerance);
}

TEST(JpegReader, DecodesToBlueGreenRedRows) {
    const auto stream = Fixtures::Jpeg(48, 24, Halves);
    const TBgrImage image = JpegReader::Decode(stream);
    ASSERT_EQ(image.Width, 48);
    ASSERT_EQ(image.Height, 24);
    ASSERT_EQ(image.Pixels.size(), 48u * 24u * 3u);
    ExpectNear(Fixtures::PixelOf(image, 4, 4), TRgb{220, 30, 20});
    ExpectNear(Fixtures::PixelOf(image, 44, 20), TRgb{20, 40, 230});
}

TEST(JpegImage, SizeIsKnownBeforeDecodingAndTheStreamIsShared) {
    const auto stream = Fixtures::Jpeg(40, 16, Halves);
    TPicture picture;
    auto jpeg = std::make_unique<TJPEGImage>();
    jpeg->LoadFromStream(stream);
    EXPECT_EQ(jpeg->Width(), 40);
    EXPECT_EQ(jpeg->Height(), 16);
    picture.SetGraphic(std::move(jpeg));

    TJPEGImage copy;
    copy.Assign(picture);
    EXPECT_EQ(copy.Width(), 40);
    copy.DIBNeeded();
    ASSERT_EQ(copy.Image().Width, 40);
    ExpectNear(Fixtures::PixelOf(copy.Image(), 0, 0), TRgb{220, 30, 20});
}

TEST(JpegImage, AssignFromABitmapTakesItsPixelsAndFromNothingIsEmpty) {
    TPicture picture;
    picture.Bitmap().SetImage(Fixtures::Image(3, 2, [](int32_t, int32_t) { return TRgb{1, 2, 3}; }));
    TJPEGImage jpeg;
    jpeg.Assign(picture);
    jpeg.DIBNeeded();
    EXPECT_EQ(jpeg.Width(), 3);
    EXPECT_EQ(Fixtures::PixelOf(jpeg.Image(), 2, 1), (TRgb{1, 2, 3}));

    TPicture empty;
    jpeg.Assign(empty);
    jpeg.DIBNeeded();
    EXPECT_TRUE(jpeg.Empty());
}

TEST(JpegImage, DamageInTheScanRaisesOnDecodingOnly) {
    auto stream = Fixtures::Jpeg(64, 64, [](int32_t x, int32_t y) { return TRgb{uint8_t(x * 4), uint8_t(y * 4), 99}; });
    size_t scan = 2;
    while (scan + 1 < stream.size() && !(stream[scan] == 0xFF && stream[scan + 1] == 0xDA)) ++scan;
    stream.resize(scan + (stream.size() - scan) / 2); // cut in the entropy-coded data
    TJPEGImage jpeg;
    jpeg.LoadFromStream(stream);
    EXPECT_EQ(jpeg.Width(), 64);
    try {
        jpeg.DIBNeeded();
        FAIL() << "no exception";
    } catch (const EInvalidGraphic& error) {
        EXPECT_EQ(error.Message().rfind("JPEG error #", 0), 0u) << error.Message();
    }
}

TEST(JpegImage, UnreadableHeaderLeavesTheImageAsItWas) {
    TJPEGImage jpeg;
    jpeg.LoadFromStream(Fixtures::Jpeg(8, 8, Halves));
    const std::vector<uint8_t> garbage{0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3};
    EXPECT_THROW(jpeg.LoadFromStream(garbage), EInvalidGraphic);
    EXPECT_EQ(jpeg.Width(), 8);
    jpeg.DIBNeeded();
    EXPECT_EQ(jpeg.Image().Width, 8);
}

} // namespace
