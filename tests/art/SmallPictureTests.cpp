// The preview resource, the Setup thumbnail and the icons.
#include "tests/art/AssetFiles.h"

#include <gtest/gtest.h>
#include <set>

namespace arttest {
namespace {

TEST(PreviewPicture, HasTheExactResourceLayout) {
    const Bytes dib = ReadAsset("preview/prev_bitmap.dib");
    // The size is asserted, not just expected, because the reads below use fixed offsets into
    // these bytes.
    ASSERT_EQ(dib.size(), 19160u);
    EXPECT_EQ(Le32(dib, 0), 40u);  // header size: no file header before it
    EXPECT_EQ(Le32(dib, 4), 154u); // width
    EXPECT_EQ(static_cast<std::int32_t>(Le32(dib, 8)), 116); // positive: bottom-up
    EXPECT_EQ(Le16(dib, 12), 1u);                            // planes
    EXPECT_EQ(Le16(dib, 14), 8u);                            // bits per pixel
    EXPECT_EQ(Le32(dib, 16), 0u);                            // BI_RGB
    // Bitmap rows are padded to a multiple of four bytes, so 154 one-byte pixels take 156.
    EXPECT_EQ(Le32(dib, 20), 18096u);                        // 116 rows of 156 bytes
    EXPECT_EQ(Le32(dib, 24), 2834u);
    EXPECT_EQ(Le32(dib, 28), 2834u);
    // For an 8-bit bitmap a count of 0 means the full 256 colours, so either value leaves a
    // palette of 1024 bytes.
    const std::uint32_t used = Le32(dib, 32);
    EXPECT_TRUE(used == 0 || used == 256) << used;
    EXPECT_EQ(40u + 256u * 4u + 18096u, dib.size());
}

TEST(PreviewPicture, RowPaddingIsZeroAndThePictureIsNotFlat) {
    const Bytes dib = ReadAsset("preview/prev_bitmap.dib");
    // With no file header to say where the pixels start, the offset is passed in: 40 + 1024 =
    // 1064.
    const BmpInfo info = DecodeDib(dib, 0, 40 + 1024);
    std::set<int> used(info.indices.begin(), info.indices.end());
    EXPECT_GT(used.size(), 100u);
    for (std::size_t row = 0; row < 116; ++row)
        for (std::size_t pad = 154; pad < 156; ++pad)
            EXPECT_EQ(dib[40 + 1024 + row * 156 + pad], 0) << "row " << row;
}

TEST(Thumbnail, IsAboutTwoAndAHalfKilobytes) {
    const Bytes jpeg = ReadAsset("setup/thumbnail.jpg");
    EXPECT_GT(jpeg.size(), 1800u);
    EXPECT_LT(jpeg.size(), 3000u);
}

TEST(Icon, HoldsOneThirtyTwoPixelSixteenColourImage) {
    const Bytes ico = ReadAsset("icon/mainicon.ico");
    EXPECT_EQ(Le16(ico, 0), 0u);
    EXPECT_EQ(Le16(ico, 2), 1u); // icon, not cursor
    // Bytes 6 to 21 are read below as the one directory entry, so the image count has to hold
    // first.
    ASSERT_EQ(Le16(ico, 4), 1u);
    EXPECT_EQ(ico[6], 32);
    EXPECT_EQ(ico[7], 32);
    EXPECT_EQ(ico[8], 16);
    EXPECT_EQ(Le16(ico, 10), 1u);
    EXPECT_EQ(Le16(ico, 12), 4u);
    const std::uint32_t size = Le32(ico, 14), offset = Le32(ico, 18);
    // The image must run exactly to the end of the file, with no bytes after it.
    EXPECT_EQ(offset + size, ico.size());
    EXPECT_EQ(Le32(ico, offset), 40u);
    EXPECT_EQ(Le32(ico, offset + 4), 32u);
    // An icon's bitmap header gives the height of the colour rows and mask rows together, so a
    // 32-pixel icon says 64 here, while its directory entry says 32.
    EXPECT_EQ(Le32(ico, offset + 8), 64u); // colour rows and mask rows
    EXPECT_EQ(Le16(ico, offset + 14), 4u);
    // Header, 16 palette entries, 32 rows of 16 colour bytes, 32 rows of 4 mask bytes.
    EXPECT_EQ(size, 40u + 64u + 32u * 16u + 32u * 4u);
}

TEST(Icon, DesktopPictureIsA256PixelPng) {
    const Bytes png = ReadAsset("icon/ostrelle.png");
    const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
    // The 8-byte signature and a 4-byte chunk length come first, which puts the chunk type at 12,
    // the width at 16 and the height at 20.
    EXPECT_EQ(Tag(png, 12), "IHDR");
    // PNG numbers are big-endian, so Le32 would misread them: bytes 00 00 01 00 give 256 here. The
    // upper bytes are widened to unsigned before shifting, so a high bit cannot land in a sign
    // bit.
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) |
               (std::uint32_t{png[at + 2]} << 8) | png[at + 3];
    };
    EXPECT_EQ(be32(16), 256u);
    EXPECT_EQ(be32(20), 256u);
}

} // namespace
} // namespace arttest
