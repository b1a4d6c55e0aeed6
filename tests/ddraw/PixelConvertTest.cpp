// The row conversion into 32-bit words: the fast path must equal the plain one at every row
// width (its main loop and its tail), read nothing past the row and write nothing past it.

#include "ddraw/pixels/PixelConvert.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

class RowWidths : public testing::TestWithParam<int32_t> {};

TEST_P(RowWidths, EveryPixelBecomesOneWordWithItsChannels) {
    const int32_t width = GetParam();
    std::mt19937 random(uint32_t(width) + 1);
    // Exactly the row's bytes, so a read past its end shows under the address sanitizer.
    std::vector<uint8_t> row(size_t(width) * 3);
    for (uint8_t& byte : row) byte = uint8_t(random());
    const uint8_t* source = row.empty() ? nullptr : row.data();

    std::vector<uint32_t> fast(size_t(width) + 3, 0xDEADBEEF);
    std::vector<uint32_t> plain(size_t(width) + 3, 0xDEADBEEF);
    PixelConvert::RowPlain(source, fast.data(), width);
    PixelConvert::RowPlainScalar(source, plain.data(), width);
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = row.data() + size_t(x) * 3;
        // The top byte is opaque: captures that read the words as ARGB must not go black.
        const uint32_t expected = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        ASSERT_EQ(plain[size_t(x)], expected) << "x " << x;
        ASSERT_EQ(fast[size_t(x)], expected) << "x " << x;
    }
    for (size_t x = size_t(width); x < fast.size(); ++x) {
        EXPECT_EQ(fast[x], 0xDEADBEEFu) << "written past the row at " << x;
        EXPECT_EQ(plain[x], 0xDEADBEEFu) << "written past the row at " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, RowWidths,
                         testing::Values(0, 1, 3, 4, 5, 7, 8, 9, 10, 11, 16, 17, 18, 19, 31, 800));

TEST(RowThroughLookup, MapsEachChannelThroughItsOwnTable) {
    PixelConvert::TLookup lookup{};
    for (int i = 0; i < 256; ++i) {
        lookup[0][size_t(i)] = uint8_t(255 - i); // red inverted
        lookup[1][size_t(i)] = uint8_t(i / 2);   // green halved
        lookup[2][size_t(i)] = uint8_t(i);       // blue kept
    }
    const uint8_t row[] = {10, 20, 30, 200, 100, 0}; // blue, green, red per pixel
    uint32_t out[3] = {0, 0, 0xDEADBEEF};
    PixelConvert::RowThroughLookup(row, out, 2, lookup);
    EXPECT_EQ(out[0], 0xFF000000u | uint32_t(225) << 16 | uint32_t(10) << 8 | 10u);
    EXPECT_EQ(out[1], 0xFF000000u | uint32_t(255) << 16 | uint32_t(50) << 8 | 200u);
    EXPECT_EQ(out[2], 0xDEADBEEFu);
}

} // namespace
