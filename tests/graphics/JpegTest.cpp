// JPEG pictures: decoded to the display's byte order, sized before decoding, shared on
// Assign, and refused cleanly when damaged.

#include "vcl/graphics/Jpeg.h"
#include "gdi/MemoryDC.h"
#include "tests/support/PictureFixtures.h"
#include "vcl/core/SysUtils.h"
#include "vcl/graphics/JpegReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

using Fixtures::TRgb;

namespace {

// The colours meet at column 24, a multiple of 8, so no 8 by 8 block mixes them. A picture 24
// columns wide or less is all in the first colour.
TRgb Halves(int32_t x, int32_t) { return x < 24 ? TRgb{220, 30, 20} : TRgb{20, 40, 230}; }

// JPEG is lossy, so decoded colours are compared within a tolerance. EXPECT rather than ASSERT
// lets all three channels report.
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
    // Swapped red and blue would be about 200 off, far beyond the tolerance. Both samples also lie
    // well away from the edge between the halves.
    ExpectNear(Fixtures::PixelOf(image, 4, 4), TRgb{220, 30, 20});
    ExpectNear(Fixtures::PixelOf(image, 44, 20), TRgb{20, 40, 230});
}

struct TBandCase {
    int32_t Width;
    int32_t Height;
};

class JpegBands : public testing::TestWithParam<TBandCase> {};

// Heights below, at and between whole bands, and rows narrower than an MCU.
TEST_P(JpegBands, GiveTheWholePictureRowForRowInOrder) {
    const auto [width, height] = GetParam();
    // Every channel depends on the position, so a row that is repeated, lost or out of place
    // changes the joined bytes.
    const auto stream = Fixtures::Jpeg(width, height, [](int32_t x, int32_t y) {
        return TRgb{uint8_t(x * 7), uint8_t(y * 5), uint8_t(x * y)};
    });
    // The bands are compared with the whole decode and not with the source colours, which the
    // compression has already altered. That allows an exact comparison.
    const TBgrImage whole = JpegReader::Decode(stream);
    std::vector<uint8_t> joined;
    // The first row not yet delivered. Each band has to start exactly here, which rules out gaps
    // and overlaps: a height of 37 in bands of 16, 16 and 5 gives tops 0, 16 and 32 and ends at
    // 37.
    int32_t nextRow = 0;
    JpegReader::DecodeInBands(stream, [&](int32_t top, const TBgrImage& band) {
        EXPECT_EQ(top, nextRow);
        EXPECT_EQ(band.Width, width);
        EXPECT_GT(band.Height, 0);
        EXPECT_LE(band.Height, 16) << "a band is a few rows, not the picture";
        // Takes only the bytes of the band's own rows, so a pixel buffer longer than its height
        // needs would not spoil the result.
        joined.insert(joined.end(), band.Pixels.begin(),
                      band.Pixels.begin() + std::ptrdiff_t(band.Width) * band.Height * 3);
        nextRow = top + band.Height;
    });
    EXPECT_EQ(nextRow, height);
    // Compared inside EXPECT_TRUE so that a failure prints the message instead of two long runs of
    // bytes.
    EXPECT_TRUE(joined == whole.Pixels) << "the bands differ from the whole decode";
}

// With 16-row bands, a height of 1 is less than one band, 16 is exactly one, 24 and 37 end in a
// partial one, and 160 is ten.
INSTANTIATE_TEST_SUITE_P(Sizes, JpegBands,
                         testing::Values(TBandCase{48, 24}, TBandCase{5, 1}, TBandCase{33, 16},
                                         TBandCase{20, 37}, TBandCase{64, 160}));

// The quick check skips most of the decoding; it must still refuse exactly what a full
// decode refuses. Streams cut or damaged at many places, baseline and greyscale alike.
TEST(JpegReader, CheckRefusesWhatDecodingRefuses) {
    const auto pixel = [](int32_t x, int32_t y) {
        return TRgb{uint8_t(x * 3), uint8_t(y * 9), uint8_t(x ^ y)};
    };
    const auto grey = [](int32_t x, int32_t y) {
        const auto v = uint8_t(x * 2 + y);
        return TRgb{v, v, v};
    };
    int refused = 0, cases = 0;
    for (const auto& clean : {Fixtures::Jpeg(72, 50, pixel), Fixtures::Jpeg(33, 70, grey, 60)}) {
        // Only EInvalidGraphic counts as a refusal. Any other exception escapes and fails the
        // test.
        const auto decodes = [](const std::vector<uint8_t>& stream) {
            try {
                JpegReader::Decode(stream);
                return true;
            } catch (const EInvalidGraphic&) {
                return false;
            }
        };
        const auto checks = [](const std::vector<uint8_t>& stream) {
            try {
                JpegReader::Check(stream);
                return true;
            } catch (const EInvalidGraphic&) {
                return false;
            }
        };
        // Without this, a check that refused everything would still agree with the decoder on each
        // stream it refuses.
        ASSERT_TRUE(checks(clean));
        // Starts after the two-byte start marker. The step is a little over a 23rd of the stream,
        // so there are at most 23 places for each picture, whatever its size.
        for (size_t at = 2; at < clean.size(); at += clean.size() / 23 + 1) {
            auto cut = clean;
            cut.resize(at);
            auto damaged = clean;
            // Changes every third byte over a stretch of 40, at most 14 bytes, and spares the
            // two-byte end marker. XOR with a nonzero value means that each byte touched really
            // differs.
            for (size_t i = at; i < damaged.size() - 2 && i < at + 40; i += 3) damaged[i] ^= 0x5A;
            for (const auto* stream : {&cut, &damaged}) {
                const bool decoded = decodes(*stream);
                // What is tested is agreement, not refusal: a damaged stream may still decode, and
                // then the check has to accept it too.
                EXPECT_EQ(checks(*stream), decoded)
                    << "stream of " << stream->size() << " bytes, changed at " << at;
                refused += decoded ? 0 : 1;
                ++cases;
            }
        }
    }
    // Keeps the comparison meaningful: if nearly every stream decoded, agreement would say little
    // about refusals.
    EXPECT_GT(refused, cases / 3) << "the cases should mostly be refused";
}

TEST(JpegReader, SinkThatRaisesStopsTheDecoding) {
    const auto stream = Fixtures::Jpeg(16, 80, Halves);
    int bands = 0;
    EXPECT_THROW(JpegReader::DecodeInBands(stream,
                                           [&](int32_t, const TBgrImage&) {
                                               // 80 rows in bands of at most 16 make five bands or
                                               // more, so the second is not the last and there is
                                               // decoding left to stop.
                                               if (++bands == 2)
                                                   throw std::runtime_error("sink full");
                                           }),
                 std::runtime_error);
    // The sink must not be called again once it has raised, and its own exception type has to
    // reach the caller unchanged.
    EXPECT_EQ(bands, 2);
}

// Drawn before its pixels are kept, a JPEG decodes into the context: the same pixels as
// its kept image drawn there, clipping at the context's edges included.
TEST(JpegImage, DrawingWithoutKeptPixelsMatchesTheKeptImage) {
    const auto stream = Fixtures::Jpeg(40, 36, [](int32_t x, int32_t y) {
        return TRgb{uint8_t(x * 6), uint8_t(200 - y * 5), 120};
    });
    TJPEGImage kept, streamed;
    kept.LoadFromStream(stream);
    streamed.LoadFromStream(stream);
    // Makes this image keep its pixels before drawing. Don't call Image() or DIBNeeded() on the
    // other one, or both would draw from kept pixels and the test would compare nothing.
    kept.Image();
    // The context is 32 by 30 and the picture 40 by 36. (0, 0) cuts it at the right and bottom,
    // and (-7, -20) at the left and top as well, leaving source columns 7 to 38 and rows 20 to 35.
    for (const auto& [x, y] : {std::pair{0, 0}, {3, 5}, {-7, -20}, {20, 9}}) {
        // Both buffers start with the same fill, so a pixel painted where the other drawing leaves
        // it alone shows up as a difference.
        std::vector<uint8_t> expected(32 * 30 * 3, 0x11), actual(32 * 30 * 3, 0x11);
        TMemoryDC expectedDc(expected.data(), 32, 30, 32 * 3),
            actualDc(actual.data(), 32, 30, 32 * 3);
        kept.Draw(&expectedDc, x, y);
        streamed.Draw(&actualDc, x, y);
        EXPECT_TRUE(actual == expected) << "at " << x << "," << y;
    }
}

TEST(JpegImage, SizeIsKnownBeforeDecodingAndTheStreamIsShared) {
    const auto stream = Fixtures::Jpeg(40, 16, Halves);
    TPicture picture;
    auto jpeg = std::make_unique<TJPEGImage>();
    jpeg->LoadFromStream(stream);
    EXPECT_EQ(jpeg->Width(), 40);
    EXPECT_EQ(jpeg->Height(), 16);
    // The picture owns the image from here on and the local pointer is empty, so the size checks
    // had to come first.
    picture.SetGraphic(std::move(jpeg));

    TJPEGImage copy;
    copy.Assign(picture);
    // The copy knows its width before it has been asked to decode.
    EXPECT_EQ(copy.Width(), 40);
    copy.DIBNeeded();
    ASSERT_EQ(copy.Image().Width, 40);
    ExpectNear(Fixtures::PixelOf(copy.Image(), 0, 0), TRgb{220, 30, 20});
}

TEST(JpegImage, AssignFromABitmapTakesItsPixelsAndFromNothingIsEmpty) {
    TPicture picture;
    picture.Bitmap().SetImage(Fixtures::Image(3, 2, [](int32_t, int32_t) {
        return TRgb{1, 2, 3};
    }));
    TJPEGImage jpeg;
    jpeg.Assign(picture);
    // This image came from a bitmap and not from a JPEG stream, and DIBNeeded() must still leave
    // usable pixels.
    jpeg.DIBNeeded();
    EXPECT_EQ(jpeg.Width(), 3);
    // Compared exactly, without a tolerance: the pixels are taken over as they are, with no lossy
    // compression on the way.
    EXPECT_EQ(Fixtures::PixelOf(jpeg.Image(), 2, 1), (TRgb{1, 2, 3}));

    TPicture empty;
    // The image still holds the 3 by 2 pixels at this point, so assigning an empty picture has to
    // drop them, and DIBNeeded() then has to cope with having nothing to decode.
    jpeg.Assign(empty);
    jpeg.DIBNeeded();
    EXPECT_TRUE(jpeg.Empty());
}

TEST(JpegImage, DamageInTheScanRaisesOnDecodingOnly) {
    auto stream = Fixtures::Jpeg(64, 64, [](int32_t x, int32_t y) {
        return TRgb{uint8_t(x * 4), uint8_t(y * 4), 99};
    });
    // Looks for the start-of-scan marker, FF DA, beginning after the two-byte start marker.
    size_t scan = 2;
    while (scan + 1 < stream.size() && !(stream[scan] == 0xFF && stream[scan + 1] == 0xDA)) ++scan;
    // Keeps the headers and half of what follows: with the marker at 600 in a stream of 1000
    // bytes, 800 remain.
    stream.resize(scan + (stream.size() - scan) / 2); // cut in the entropy-coded data
    TJPEGImage jpeg;
    jpeg.LoadFromStream(stream);
    // Loading succeeds because the header, which holds the size, is intact. The damage is met only
    // when the pixels are needed.
    EXPECT_EQ(jpeg.Width(), 64);
    try {
        jpeg.DIBNeeded();
        FAIL() << "no exception";
    } catch (const EInvalidGraphic& error) {
        // rfind from position 0 tests for a prefix, so the error number that follows may vary.
        EXPECT_EQ(error.Message().rfind("JPEG error #", 0), 0u) << error.Message();
    }
}

TEST(JpegImage, UnreadableHeaderLeavesTheImageAsItWas) {
    TJPEGImage jpeg;
    jpeg.LoadFromStream(Fixtures::Jpeg(8, 8, Halves));
    const std::vector<uint8_t> garbage{0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3};
    EXPECT_THROW(jpeg.LoadFromStream(garbage), EInvalidGraphic);
    EXPECT_EQ(jpeg.Width(), 8);
    // Decoding after the failed load shows that the earlier picture is still whole, not just its
    // remembered size.
    jpeg.DIBNeeded();
    EXPECT_EQ(jpeg.Image().Width, 8);
}

} // namespace
