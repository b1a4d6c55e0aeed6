// The picture framing of a form resource, and the picture that holds what it names.

#include "gdi/MemoryDC.h"
#include "tests/support/PictureFixtures.h"
#include "vcl/core/SysUtils.h"
#include "vcl/graphics/FormFraming.h"
#include "vcl/graphics/Graphics.h"
#include "vcl/graphics/Jpeg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Fixtures::TRgb;

namespace {

// Ignores the position, so any pixel of such a picture can be compared with Plain(0, 0).
TRgb Plain(int32_t, int32_t) { return TRgb{45, 13, 255}; }

TEST(FormPicture, BitmapFraming) {
    const auto file = Fixtures::BitmapFile24(30, 440, Plain);
    TPicture picture;
    picture.LoadFromFormData(Fixtures::FormData("TBitmap", file));
    // The class name in the framing decides which graphic is created, so the type is checked
    // before the pixels.
    ASSERT_NE(dynamic_cast<TBitmap*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 30);
    EXPECT_EQ(picture.Height(), 440);
    // Bitmap() returns the loaded graphic here because it already is a TBitmap. On another kind of
    // graphic it would replace it.
    EXPECT_EQ(Fixtures::PixelOf(picture.Bitmap().Image(), 0, 0), Plain(0, 0));
}

TEST(FormPicture, JpegFramingWithTrailingBytes) {
    const auto stream = Fixtures::Jpeg(16, 8, Plain);
    auto data = Fixtures::FormData("TJPEGImage", stream);
    data.push_back(0); // whatever follows the counted stream is not the picture's
    TPicture picture;
    picture.LoadFromFormData(data);
    // The pointer stays owned by the picture; the cast only gives access to the JPEG's own
    // methods.
    auto* jpeg = dynamic_cast<TJPEGImage*>(picture.Graphic());
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(picture.Width(), 16);
    jpeg->DIBNeeded();
    EXPECT_EQ(jpeg->Image().Height, 8);
}

// Form data is copied, since whoever handed it may reuse its bytes; a resource lasts as long
// as the program, so a JPEG keeps its stream by reference (its bytes changed afterwards show
// in what it decodes). Either way the pixels are the stream's.
TEST(FormPicture, FormDataIsCopiedAndAResourceKeptByReference) {
    const auto stream = Fixtures::Jpeg(16, 8, [](int32_t x, int32_t y) {
        return TRgb{uint8_t(x * 15), uint8_t(y * 30), 200};
    });
    auto data = Fixtures::FormData("TJPEGImage", stream);
    TPicture copied;
    copied.LoadFromFormData(data);
    TPicture kept;
    kept.LoadFromResource(data);
    EXPECT_EQ(kept.Width(), 16);
    TJPEGImage decoded;
    decoded.Assign(kept);
    const TBgrImage fromResource = decoded.Image();

    data.assign(data.size(), 0); // the resource's bytes gone
    TJPEGImage fromCopy;
    fromCopy.Assign(copied);
    EXPECT_EQ(fromCopy.Image().Pixels, fromResource.Pixels);
    TJPEGImage fromGone;
    fromGone.Assign(kept);
    EXPECT_THROW(fromGone.DIBNeeded(), EInvalidGraphic);
}

// A bitmap from a resource keeps the file, not its pixels: its size is known at once, a bad
// file still fails the load, and the pixels it draws or gives are read from the file then.
TEST(FormPicture, ABitmapResourceIsReadAgainForItsPixels) {
    const auto pattern = [](int32_t x, int32_t y) {
        return TRgb{uint8_t(x * 9), uint8_t(y * 5), uint8_t(x ^ y)};
    };
    auto data = Fixtures::FormData("TBitmap", Fixtures::BitmapFile24(20, 30, pattern));
    TPicture kept;
    kept.LoadFromResource(data);
    EXPECT_EQ(kept.Width(), 20);
    EXPECT_EQ(kept.Height(), 30);
    TBgrImage target = Fixtures::Image(22, 32, [](int32_t, int32_t) { return TRgb{}; });
    TMemoryDC dc(target);
    TCanvas canvas;
    canvas.Handle = &dc;
    canvas.Draw(2, 2, *kept.Graphic());
    EXPECT_EQ(Fixtures::PixelOf(target, 2 + 19, 2 + 29), pattern(19, 29));
    EXPECT_EQ(Fixtures::PixelOf(target, 2 + 7, 2 + 3), pattern(7, 3));
    EXPECT_EQ(Fixtures::PixelOf(kept.Bitmap().Image(), 7, 3), pattern(7, 3));
    data.assign(data.size(), 0); // kept pixels no longer need the file
    EXPECT_EQ(Fixtures::PixelOf(kept.Bitmap().Image(), 7, 3), pattern(7, 3));

    auto file = Fixtures::BitmapFile24(5, 5, pattern);
    file.resize(file.size() - 10); // pixels cut short
    TPicture failed;
    EXPECT_THROW(failed.LoadFromResource(Fixtures::FormData("TBitmap", file)), EInvalidGraphic);
    EXPECT_EQ(failed.Graphic(), nullptr);
}

TEST(FormPicture, BadFramingLeavesThePictureAsItWas) {
    TPicture picture;
    picture.LoadFromFormData(Fixtures::FormData("TBitmap", Fixtures::BitmapFile24(2, 2, Plain)));
    auto data = Fixtures::FormData("TBitmap", Fixtures::BitmapFile24(5, 5, Plain));
    data[8] = 0x7F; // the byte count's top byte: far beyond the data
    EXPECT_THROW(picture.LoadFromFormData(data), EInvalidGraphic);
    // The width is still 2 from the first load, not the 5 of the refused one.
    EXPECT_EQ(picture.Width(), 2);
}

TEST(Picture, BitmapOfAJpegPictureIsANewEmptyBitmap) {
    TPicture picture;
    picture.LoadFromFormData(Fixtures::FormData("TJPEGImage", Fixtures::Jpeg(8, 8, Plain)));
    // The call has a side effect: the JPEG is not converted but dropped, and a new bitmap takes
    // its place. Code that only wants to look at the graphic should use Graphic().
    TBitmap& bitmap = picture.Bitmap();
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(picture.Graphic(), &bitmap);
}

TEST(Picture, AssignCopiesTheGraphic) {
    TPicture source;
    // On a picture without a graphic, Bitmap() makes one, which is then filled with the image.
    source.Bitmap().SetImage(Fixtures::Image(2, 3, Plain));
    TPicture copy;
    copy.Assign(source);
    // Clearing the source after the copy shows that the copy doesn't depend on the source still
    // holding its graphic.
    source.Clear();
    EXPECT_EQ(copy.Height(), 3);
    EXPECT_EQ(source.Graphic(), nullptr);
}

TEST(Canvas, DrawsThroughItsHandleOnly) {
    TPicture picture;
    picture.Bitmap().SetImage(Fixtures::Image(2, 2, Plain));
    TBgrImage target = Fixtures::Image(4, 4, [](int32_t, int32_t) { return TRgb{}; });
    // The context draws straight into target's pixels, so target must outlive it and can be
    // inspected directly below.
    TMemoryDC dc(target);
    TCanvas canvas;
    canvas.Draw(0, 0, *picture.Graphic()); // no handle: nothing happens
    canvas.Handle = &dc;
    canvas.Draw(1, 1, *picture.Graphic());
    // The call without a handle aimed at (0, 0), so this pixel would have changed had it drawn
    // anything.
    EXPECT_EQ(Fixtures::PixelOf(target, 0, 0), (TRgb{}));
    // A 2 by 2 picture drawn at (1, 1) covers columns and rows 1 and 2. This is its last pixel,
    // and (3, 3) lies just outside.
    EXPECT_EQ(Fixtures::PixelOf(target, 2, 2), Plain(0, 0));
    EXPECT_EQ(Fixtures::PixelOf(target, 3, 3), (TRgb{}));
}

// Builds the framing by hand: one byte for the name's length, the name, a four-byte count, then
// the stream. The count is passed separately from the stream so that a test can make the two
// disagree. The length byte limits names to 255 characters.
std::vector<uint8_t> Framed(const std::string& className, const std::vector<uint8_t>& stream,
                            uint32_t declaredCount) {
    std::vector<uint8_t> data;
    data.push_back(uint8_t(className.size()));
    for (char c : className) {
        data.push_back(uint8_t(c));
    }
    // The count goes in lowest byte first, so 4 becomes 04 00 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
        data.push_back(uint8_t(declaredCount >> shift));
    }
    for (uint8_t byte : stream) {
        data.push_back(byte);
    }
    return data;
}

TEST(UnframeFormPicture, GivesClassNameAndStream) {
    const std::vector<uint8_t> stream{0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    const auto data = Framed("TJPEGImage", stream, uint32_t(stream.size()));
    const auto picture = UnframeFormPicture(data);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->ClassName, "TJPEGImage");
    EXPECT_EQ(std::vector<uint8_t>(picture->Stream.begin(), picture->Stream.end()), stream);
}

TEST(UnframeFormPicture, RefusesDataShorterThanItsFraming) {
    const std::vector<uint8_t> stream{1, 2, 3};
    // The smallest possible lie: the count says 4 and 3 bytes follow.
    EXPECT_FALSE(UnframeFormPicture(Framed("TJPEGImage", stream, 4)));
    // Guards the bounds check against wrapping. The stream starts at byte 1 + 10 + 4 = 15, and in
    // 32 bits 15 + 0xFFFFFFFF comes to 14, which would seem to lie inside the 18 bytes of data.
    EXPECT_FALSE(UnframeFormPicture(Framed("TJPEGImage", stream, 0xFFFFFFFFu)));
    auto truncated = Framed("TJPEGImage", {}, 0);
    // The length byte still promises ten characters, but only four are left after it.
    truncated.resize(5); // the name is cut short
    EXPECT_FALSE(UnframeFormPicture(truncated));
    // With no data there is not even a length byte to read.
    EXPECT_FALSE(UnframeFormPicture({}));
    // The count matches the stream here, so the empty name is the only reason to refuse.
    EXPECT_FALSE(UnframeFormPicture(Framed("", stream, 3))) << "a picture names its class";
}

} // namespace
